#ifndef TOOLKIT_WHOLE_OUTPUT_H
#define TOOLKIT_WHOLE_OUTPUT_H

// A file that a subcommand writes whole, to a path its user names (insert's D88 file,
// map's SVG): what is said of the path, and the writing of it, alike for all of them.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/contents.h"
#include "platform/output_path.h"
#include "toolkit/messages.h"
#include "wording/output_words.h"

namespace talvenrode::toolkit {

using wording::output_refused;
using wording::standard_output_refused;

/// Looks at what stands at `name`, given as the path to write `what` to ("the D88 file"),
/// into `output`, before any other work. False, having said why, if it cannot be written.
bool prepare_whole_output(const std::string& name, const std::string& what, OutputPath& output,
                          Messages& messages);

/// The output as messages name it: the path as given, or "standard output".
std::string shown_output(const OutputPath& output, const std::string& name);

/// Whether writing `output` would replace `file`, a file the command reads (empty: none,
/// as for a pipe), however either is named.
bool replaces(const OutputPath& output, const std::filesystem::path& file);

/// A file that a command reads, and what the refusal of standard output on it calls it:
/// "the D88 file", "the patch".
struct ReadInput {
  std::filesystem::path file;  // empty: none, as for a pipe
  std::string what;
};

/// Refuses standard output that is one of `files`, before any of them is read: whatever
/// the command printed would be written over what it reads, and writing standard output is
/// never atomic, so not even a D88 file written whole may go there. Only a regular file (or
/// a block device) can be one; a terminal, pipe or /dev/null never is. False, having said
/// why, when it is refused.
bool standard_output_apart(const std::vector<ReadInput>& files, Messages& messages);

/// Warns that the other names of a file with hard links keep the old file.
void warn_of_links(const OutputPath& output, const std::string& name, Messages& messages);

/// Writes `contents` where `output`, prepared from the path `name`, says: to standard
/// output as they are, or in place of the file there, atomically. `source` names what
/// the contents are read from, for when a piece cannot be had. False, having said why,
/// if it failed.
bool write_whole_output(Contents& contents, const OutputPath& output, const std::string& name,
                        const std::string& source, std::ostream& out, Messages& messages);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_WHOLE_OUTPUT_H
