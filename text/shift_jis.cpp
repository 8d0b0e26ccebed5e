/*
 * Decodes from left to right, taking one byte or a lead byte with the one after it, and puts
 * U+FFFD where neither gives a character.
 */
#include "text/shift_jis.h"

#include <cstdint>

#include "text/cp932.h"
#include "text/utf8.h"

namespace talvenrode::text {

std::string utf8_from_shift_jis(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    char32_t character = kNoCharacter;
    std::size_t length = 1;
    if (!cp932_lead(lead)) {
      character = cp932_single(lead);
    } else if (i + 1 < bytes.size()) {
      character = cp932_double(lead, static_cast<std::uint8_t>(bytes[i + 1]));
      length = 2;
    }
    if (character == kNoCharacter) {
      append_utf8(text, U'\uFFFD');
      // After a failed pair only the lead byte is given up: the one after it may begin a character
      // itself.
      ++i;
    } else {
      append_utf8(text, character);
      i += length;
    }
  }
  return text;
}

}  // namespace talvenrode::text
