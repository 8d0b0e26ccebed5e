#ifndef PLATFORM_OUTPUT_PATH_H
#define PLATFORM_OUTPUT_PATH_H

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/file_kind.h"
#include "platform/replace_file.h"

namespace talvenrode {

// The one output of the product and its one rule set. An output is a path looked at by
// prepare_output in one of two modes, and then written in that mode:
// - whole (replace_output): a command's one file, replaced atomically by a temporary
//   file beside the target, flushed and renamed over it, keeping the old file's mode;
// - in place (write_in_place, and write_output_file in output_file.h over it):
//   extraction's many files, created or truncated where they stand and removed if the
//   write fails, so that a new file costs one open, one write and one close.
// In both, links are followed and their target written; only nothing or a regular file
// is written over (may_write_over), never a file a command reads (would_replace).

/// How a prepared output is written.
enum class OutputMode {
  kWhole,    // replaced atomically
  kInPlace,  // written where it stands, removed on failure
};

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
  KeptAttributes existing;             // whole, a regular file there: what the new one keeps
  std::uint64_t links = 0;             // whole, a regular file there: its names (hard links)
  OutputMode mode = OutputMode::kWhole;

  bool ok() const { return problem == OutputProblem::kNone; }
};

/// The one rule of what an output may be written over, in either mode, `kind` being what
/// stands where its links lead: nothing, or a regular file. Never a directory, FIFO,
/// socket or device.
bool may_write_over(FileKind kind);

/// Looks at `path` as an output: follows its links and says what stands where they lead.
/// Whole: refuses what may_write_over refuses, notes what a replacement keeps, and checks
/// that the directory there can take a new file. In place: no more, as the file is
/// written where it stands, and write_in_place looks at what it opens. Changes nothing.
OutputPath prepare_output(const std::filesystem::path& path, OutputMode mode = OutputMode::kWhole);

/// Whether writing a prepared `output` would write over `file`, a file the command reads
/// (empty: none, as for a pipe), however either is named (links, hard links): by the
/// identity of the files. The one such check of every output, in either mode.
bool would_replace(const OutputPath& output, const std::filesystem::path& file);

/// Writes a prepared `output` whole (not standard output): replaces its target with `size`
/// bytes, atomically as replace_file does, keeping the mode, owner and group of the file
/// it replaces.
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
