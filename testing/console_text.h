#ifndef TESTING_CONSOLE_TEXT_H
#define TESTING_CONSOLE_TEXT_H

#include <string>

// The programs' standard output and error are text streams. On Windows a text stream
// turns every "\n" written into CR LF; elsewhere the bytes go out as they are.
#if defined(_WIN32)
inline constexpr char kLineEnd[] = "\r\n";
#else
inline constexpr char kLineEnd[] = "\n";
#endif

/// `text`, written with "\n" line ends, as it reaches a console stream's file.
inline std::string console_text(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') {
      bytes += kLineEnd;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

#endif  // TESTING_CONSOLE_TEXT_H
