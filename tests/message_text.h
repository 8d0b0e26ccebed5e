#ifndef TESTS_MESSAGE_TEXT_H
#define TESTS_MESSAGE_TEXT_H

#include <cstdint>
#include <string>

#include "testing/console_text.h"

/// `number` as the toolkit's messages write every number: 1,536.
inline std::string grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

/// `path` as the toolkit's messages show it: with the platform's own separator only.
inline std::string native(std::string path) {
#if defined(_WIN32)
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

/// `text`, whose paths have "/" between their parts, as the toolkit writes it to a
/// console stream: with the platform's own separators and line ends.
inline std::string console_message(const std::string& text) { return console_text(native(text)); }

#endif  // TESTS_MESSAGE_TEXT_H
