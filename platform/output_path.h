#ifndef PLATFORM_OUTPUT_PATH_H
#define PLATFORM_OUTPUT_PATH_H

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/file_kind.h"
#include "platform/replace_file.h"

namespace talvenrode {

/// Why a path cannot be an output.
enum class OutputProblem {
  kNone,
  kEmptyName,
  kDirectoryName,  // the name ends in a separator, so it can only name a directory
  kNotRegular,     // `kind` stands at the target, which is never replaced
  kTerminal,       // "-", and standard output is a terminal
  kCannotFollow,   // a link on the way cannot be read (`error`; ELOOP for too many)
  kCannotCreate,   // the target's directory is not there or cannot be written (`error`)
};

/// Where a command that writes one whole file to a path named by its user writes, and
/// what stands there now. Both the real run and a dry run prepare the path, before any
/// other work, so that a dry run that passes is followed by a real run that passes.
struct OutputPath {
  OutputProblem problem = OutputProblem::kNone;
  int error = 0;  // errno-style, for kCannotFollow and kCannotCreate
  /// "-": the bytes go to standard output, which is neither replaced nor looked at
  /// further.
  bool standard_output = false;
  /// The file to write: the path named, with every symbolic link followed to where it
  /// leads (its target, even when there is nothing there yet).
  std::filesystem::path target;
  bool through_link = false;           // `target` was reached through a link
  FileKind kind = FileKind::kMissing;  // what stands at `target`
  KeptAttributes existing;             // a regular file there: what the new one keeps
  std::uint64_t links = 0;             // a regular file there: its names (hard links)

  bool ok() const { return problem == OutputProblem::kNone; }
};

/// Looks at `path` as an output: follows its links, says what stands where they lead,
/// refuses anything but a regular file or nothing, and checks that the directory there
/// can take a new file. Changes nothing.
OutputPath prepare_output(const std::filesystem::path& path);

/// Whether writing a prepared `output` would replace `file`, a file the command reads
/// (empty: none, as for a pipe), however either is named. The one such check of outputs
/// written whole.
bool would_replace(const OutputPath& output, const std::filesystem::path& file);

/// Replaces the target of a prepared `output` (not standard output) with `size` bytes,
/// atomically as replace_file does, keeping the mode, owner and group of the file it
/// replaces.
ReplaceResult replace_output(const OutputPath& output, const std::uint8_t* bytes, std::size_t size,
                             const ReplaceFault& fault = {});
ReplaceResult replace_output(const OutputPath& output, Contents& contents,
                             const ReplaceFault& fault = {});

/// Whether standard output reaches a terminal (on Windows, a console).
bool standard_output_is_terminal();

/// Makes standard output take bytes as they are: on Windows it is a text stream, which
/// would turn every LF into CR LF. Nothing elsewhere.
void make_standard_output_binary();

}  // namespace talvenrode

#endif  // PLATFORM_OUTPUT_PATH_H
