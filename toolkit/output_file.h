#ifndef TOOLKIT_OUTPUT_FILE_H
#define TOOLKIT_OUTPUT_FILE_H

// The words and the writing of a subcommand's one output file (-o), as insert and patch
// share them: what stands at the path is looked at before any other work
// (platform/output_path.h), and the file is replaced atomically or written to standard
// output.

#include <ostream>
#include <string>

#include "platform/contents.h"
#include "platform/output_path.h"
#include "platform/replace_file.h"

namespace talvenrode::toolkit {

class Messages;

/// Why `output`, named `name` on the command line, is refused; `what` is what would have
/// been written there, as a sentence names it: "the D88 file", "the patch".
std::string output_refused(const OutputPath& output, const std::string& name,
                           const std::string& what);

/// Why replacing `output` (the file written, as messages name it) failed.
std::string replace_failure(const ReplaceResult& result, const std::string& output);

/// The output as messages name it: "standard output", or `name`.
std::string shown_output(const OutputPath& output, const std::string& name);

/// Whether `output` is the file `input` (as the command line names it), however either
/// is named, so that writing it would replace the file read.
bool is_input(const OutputPath& output, const std::string& input);

/// Warns that the other names of a file with hard links keep the old file.
void warn_of_links(const OutputPath& output, const std::string& name, Messages& messages);

/// Writes `contents` where `output` says; false, having said why, if it failed. `source`
/// names what the contents are read from, for a piece that could not be had.
bool write_output(Contents& contents, const OutputPath& output, const std::string& name,
                  const std::string& source, std::ostream& out, Messages& messages);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_OUTPUT_FILE_H
