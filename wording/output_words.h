#ifndef WORDING_OUTPUT_WORDS_H
#define WORDING_OUTPUT_WORDS_H

#include <string>

#include "commands/whole_output.h"
#include "platform/output_path.h"

namespace talvenrode::wording {

/// Why `output`, prepared from the path `name` as given, is refused; `what` says what
/// the file is ("the D88 file"), for when standard output is a terminal.
std::string output_refused(const OutputPath& output, const std::string& name,
                           const std::string& what);

/// The refusal of standard output that is `what`, a file being read.
std::string standard_output_refused(const std::string& what);

/// What is said of a problem met writing a command's whole output.
std::string write_words(const commands::WriteProblem& problem);

}  // namespace talvenrode::wording

#endif  // WORDING_OUTPUT_WORDS_H
