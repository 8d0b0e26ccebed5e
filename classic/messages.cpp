#include "classic/messages.h"

#include <cstdarg>
#include <cstdio>

namespace talvenrode {

std::string format(const char* format, ...) {
  // Every line the command prints fits here, so the text is formatted once; only a
  // longer one is formatted a second time at its full length.
  char line[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    text.assign(line, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace talvenrode
