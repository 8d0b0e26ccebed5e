/*
 * Turns separators into the platform's own for messages, and into "/" for typed paths; off Windows
 * no separator is changed.
 */
#include "platform/path_text.h"

namespace talvenrode {

std::string shown_path(const std::string& path) {
#if defined(_WIN32)
  std::string shown = path;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
#else
  return path;
#endif
}

std::string shown_root(const std::string& directory) {
  if (directory.empty()) return std::string();
  const std::string shown = shown_path(directory);
  const char last = shown.back();
#if defined(_WIN32)
  // A bare "C:" gets no separator, as "C:\" would name the drive's root instead of its current
  // directory.
  if (last == '\\' || last == ':') return shown;
  return shown + "\\";
#else
  return last == '/' ? shown : shown + "/";
#endif
}

std::string with_forward_slashes(std::string path) {
#if defined(_WIN32)
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
#endif
  return path;
}

}  // namespace talvenrode
