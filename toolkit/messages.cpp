/*
 * Writes a subcommand's lines to standard error and its results to the stream given, remembering
 * errors for the exit code and warnings for later use.
 */
#include "toolkit/messages.h"

#include <cerrno>

#include "cli/console.h"
#include "cli/program_names.h"

namespace talvenrode::toolkit {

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
  // Cleared so that an older errno can't be blamed; if the failed write sets none, EIO is
  // reported.
  errno = 0;
  out << text;
  out.flush();
  if (out) return;
  cli::end_if_reader_gone();
  const int code = errno != 0 ? errno : EIO;
  error("cannot write standard output: " + reason(code));
}

}  // namespace talvenrode::toolkit
