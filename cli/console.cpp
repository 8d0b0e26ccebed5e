#include "cli/console.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "cli/exit_status.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace cli {

#if defined(_WIN32)

namespace {

std::string utf8_of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size) - 1);
  return utf8;
}

}  // namespace

std::vector<std::string> command_line(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> strings;
  if (wide == nullptr) return strings;
  for (int i = 0; i < count; ++i) strings.push_back(utf8_of(wide[i]));
  LocalFree(wide);
  return strings;
}

// A Windows process has no numbered descriptors for a later open to take over.
void keep_standard_streams_open() {}

void ignore_file_size_signal() {}

bool is_terminal(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

namespace {

bool reader_gone() {
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_PIPE) return false;
  // The C runtime keeps the system's own code of the failed write beside errno, which it
  // maps from ERROR_NO_DATA to EINVAL.
  const unsigned long code = _doserrno;
  return errno == EPIPE || code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE;
}

}  // namespace

bool terminal_shows_colour(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return false;
  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, which older SDK headers lack; consoles before
  // Windows 10 refuse it.
  constexpr DWORD kVirtualTerminal = 0x0004;
  return (mode & kVirtualTerminal) != 0 || SetConsoleMode(handle, mode | kVirtualTerminal) != 0;
}

#else

std::vector<std::string> command_line(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void keep_standard_streams_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // Opened read-only, so that writes to standard output or error fail with EBADF.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

namespace {

bool reader_gone() { return errno == EPIPE; }

}  // namespace

bool terminal_shows_colour(std::FILE*) { return true; }

#endif

void end_if_reader_gone() {
  // _Exit: nothing buffered for the pipe could arrive, and there is nothing to say.
  if (reader_gone()) std::_Exit(kExitPipeClosed);
}

bool no_color_requested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

/// `arg` as a shell takes it back: quoted when it holds anything but the plainest letters.
std::string shell_word(const std::string& arg) {
  const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string("_./:=,+@%-").find(c) != std::string::npos ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  if (plain) return arg;
#if defined(_WIN32)
  return "\"" + arg + "\"";
#else
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

}  // namespace cli
