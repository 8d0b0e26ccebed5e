// Decoding image names from Shift_JIS with the platform's converter.

#include "toolkit/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the byte that does not decode becomes U+FFFD, and the byte after it is kept: 83 20 gives
// U+FFFD and a space, 81 7F gives U+FFFD and 7F.
TEST(ShiftJis, DecodesToUtf8AndReplacesWhatDoesNotDecode) {
  const struct {
    const char* what;
    std::string bytes;
    // Filled from u8 literals, which are plain char strings up to C++17; from C++20 they no longer
    // convert to std::string.
    std::string utf8;
  } cases[] = {
      {"ASCII, backslash and tilde too", "TALVENRODE \\~1", "TALVENRODE \\~1"},
      {"control bytes", "A\x1b[2J\x07\x7f", "A\x1b[2J\x07\x7f"},
      {"kanji and kana", "\x93\x7e\x82\xcc\x8f\xe9\x82\xa0", u8"冬の城あ"},
      {"half-width katakana", "\xc3\xbd\xc4", u8"ﾃｽﾄ"},
      {"a lead byte before a byte that cannot follow it", "\x83\x20X\x81\x7f",
       u8"\uFFFD X\uFFFD\x7f"},
      {"a lead byte at the end", "AB\x82", u8"AB\uFFFD"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(talvenrode::toolkit::utf8_from_shift_jis(c.bytes), c.utf8);
  }
}

}  // namespace
