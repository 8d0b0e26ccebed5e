/*
 * Builds the argument list at construction: a platform-specific command_line fills the strings,
 * then the constructor collects pointers into them.
 */
#include "cli/arguments.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

namespace cli {
namespace {

#if defined(_WIN32)

std::string utf8_of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating NUL, so 1 means empty text and 0 a failed conversion; either
  // way the argument keeps its place as "".
  if (size <= 1) return std::string();
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size) - 1);
  return utf8;
}

std::vector<std::string> command_line(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> strings;
  if (wide == nullptr) return strings;
  for (int i = 0; i < count; ++i) strings.push_back(utf8_of(wide[i]));
  LocalFree(wide);
  return strings;
}

#else

std::vector<std::string> command_line(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

#endif

}  // namespace

Arguments::Arguments(int argc, char** argv) : strings_(command_line(argc, argv)) {
  // The pointers lead into the strings' own storage, so strings_ must be complete here and stay
  // unchanged afterwards.
  for (const std::string& s : strings_) pointers_.push_back(s.c_str());
  pointers_.push_back(nullptr);
}

}  // namespace cli
