/*
 * Turns an image's raw name and media-type byte into text for messages, keeping no state.
 */
#include "d88/names.h"

#include <cstdio>

namespace d88 {

std::string quoted_name(const char* name) {
  std::string text = "\"";
  for (const char* p = name; *p != '\0'; ++p) {
    // Unsigned, so that byte 0xE9 prints as \xe9; a negative char would widen to more hex digits
    // than the buffer holds.
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text + "\"";
}

const char* media_type_name(int media_type) {
  switch (media_type) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "unknown";
  }
}

}  // namespace d88
