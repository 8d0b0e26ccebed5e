#include "toolkit/messages.h"

#include <cerrno>
#include <cstring>

#include "cli/program_names.h"

namespace talvenrode::toolkit {

std::string reason(int error) { return std::strerror(error); }

std::string shown_root(const std::string& directory) {
  if (directory.empty()) return std::string();
  const char last = directory.back();
#if defined(_WIN32)
  if (last == '\\' || last == ':') return directory;
#endif
  return last == '/' ? directory : directory + "/";
}

void Messages::error(const std::string& text) {
  err_ << cli::kToolkitProgram << ": " << text << '\n';
  failed_ = true;
}

void Messages::warning(const std::string& text) {
  err_ << cli::kToolkitProgram << ": warning: " << text << '\n';
}

void Messages::note(const std::string& text) {
  err_ << cli::kToolkitProgram << ": " << text << '\n';
}

void Messages::print(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return;
  const int code = errno != 0 ? errno : EIO;
  error("cannot write standard output: " + reason(code));
}

}  // namespace talvenrode::toolkit
