/*
 * Words the lines a subcommand puts on standard error and keeps what they mean for its outcome: an
 * error sets a flag that stays set, a warning is also kept as text, and a note leaves no trace.
 * Results printed through the same object are flushed at once, so a failed write counts as an
 * error too.
 */
#include "toolkit/messages.h"

#include <cerrno>
#include <cstring>

#include "cli/console.h"
#include "cli/program_names.h"

namespace talvenrode::toolkit {

std::string reason(int error) { return std::strerror(error); }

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
  // "C:" gets no separator: "C:\" would name the root of the drive, not its current directory.
  if (last == '\\' || last == ':') return shown;
  return shown + "\\";
#else
  return last == '/' ? shown : shown + "/";
#endif
}

void Messages::error(const std::string& text) {
  err_ << cli::kToolkitProgram << ": " << text << '\n';
  failed_ = true;
}

void Messages::warning(const std::string& text) {
  err_ << cli::kToolkitProgram << ": warning: " << text << '\n';
  warnings_.push_back(text);
}

void Messages::note(const std::string& text) {
  err_ << cli::kToolkitProgram << ": " << text << '\n';
}

void Messages::print(std::ostream& out, const std::string& text) {
  // Cleared so that a value left by an earlier call is not given as the reason. A stream can fail
  // without setting errno, and EIO then stands in.
  errno = 0;
  out << text;
  out.flush();
  if (out) return;
  cli::end_if_reader_gone();
  const int code = errno != 0 ? errno : EIO;
  error("cannot write standard output: " + reason(code));
}

}  // namespace talvenrode::toolkit
