// Decoding image names from Shift_JIS, the same on every platform.

#include "text/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShiftJis, DecodesToUtf8AndReplacesWhatDoesNotDecode) {
  const struct {
    const char* what;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"ASCII, backslash and tilde too", "TALVENRODE \\~1", "TALVENRODE \\~1"},
      {"control bytes", "A\x1b[2J\x07\x7f", "A\x1b[2J\x07\x7f"},
      {"kanji and kana", "\x93\x7e\x82\xcc\x8f\xe9\x82\xa0", u8"冬の城あ"},
      {"half-width katakana", "\xc3\xbd\xc4", u8"ﾃｽﾄ"},
      {"a lead byte before a byte that cannot follow it", "\x83\x20X\x81\x7f",
       u8"\uFFFD X\uFFFD\x7f"},
      {"a lead byte at the end", "AB\x82", u8"AB\uFFFD"},
      // Where the Windows API gives private or control code points, and glibc nothing.
      {"bytes that begin no character", "\x80\xa0\xfd\xfe\xff", u8"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"NEC's and IBM's extensions", "\x87\x40\xed\x40\xfa\x40", u8"\u2460\u7e8a\u2170"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(talvenrode::text::utf8_from_shift_jis(c.bytes), c.utf8);
  }
}

}  // namespace
