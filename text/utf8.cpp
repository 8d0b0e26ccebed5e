/*
 * Converts between code points and UTF-8 one character at a time. next_utf8 decodes and checks,
 * giving for a fault 0xFFFFFFFF, which lies above the last code point; valid_utf8 calls it until
 * the text ends or that value comes.
 */
#include "text/utf8.h"

namespace talvenrode::text {

void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+3042 takes this branch: 0xE0 | 3, 0x80 | 1 and 0x80 | 2 give E3 81 82.
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t next_utf8(const std::string& text, std::size_t& at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  int more = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (first < 0x80) {
    ++at;
    return first;
  } else if ((first & 0xE0) == 0xC0) {
    more = 1, c = first & 0x1F, least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    more = 2, c = first & 0x0F, least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    more = 3, c = first & 0x07, least = 0x10000;
  } else {
    ++at;
    return 0xFFFFFFFF;
  }
  // A character takes `more` + 1 bytes: with 2 bytes left and `more` 2, it is cut off.
  if (text.size() - at <= static_cast<std::size_t>(more)) {
    ++at;
    return 0xFFFFFFFF;
  }
  for (int i = 1; i <= more; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFFFFFF;
    }
    c = c << 6 | (next & 0x3F);
  }
  // Refuses what the bit patterns let through: longer forms than needed (C0 80 gives 0, below
  // 0x80), surrogates, and values past U+10FFFF.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return 0xFFFFFFFF;
  }
  at += static_cast<std::size_t>(more) + 1;
  return c;
}

bool valid_utf8(const std::string& text, std::size_t& bad) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (next_utf8(text, at) == 0xFFFFFFFF) {
      bad = from;
      return false;
    }
  }
  return true;
}

}  // namespace talvenrode::text
