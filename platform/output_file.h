#ifndef PLATFORM_OUTPUT_FILE_H
#define PLATFORM_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/file_kind.h"
#include "platform/output_path.h"

namespace talvenrode {

/// Why an output could not be made; kNone when it was.
enum class OutputFailure {
  kNone,
  kCannotCreateDirectory,
  kCannotCreate,
  kCannotWrite,
  kIsTheInput,  // the path names the D88 file being read, however it is named
  kExists,      // something is there already, and was to be kept
  kDiffers,     // a regular file is there already whose bytes differ, and was to be kept
  kNotRegular,  // `kind` stands there (a FIFO, device or socket), and is left alone
};

struct OutputResult {
  OutputFailure failure = OutputFailure::kNone;
  int error = 0;  // errno-style reason; 0 for kNone, kIsTheInput and kNotRegular
  FileKind kind = FileKind::kMissing;  // kNotRegular: what is there
  /// ok(): a file with the very bytes was there already, and was left as it was.
  bool unchanged = false;
  bool ok() const { return failure == OutputFailure::kNone; }
};

/// Whether make_directory makes the parents of a directory that are missing too.
enum class Parents { kMustExist, kMake };

/// Makes directory `path` unless a directory is there already (following links), with
/// its missing parents where `parents` says so. The one place where outputs' directories
/// are made.
OutputResult make_directory(const std::filesystem::path& path,
                            Parents parents = Parents::kMustExist);

/// What to do with a file that is there already where an output goes: replace it, keep
/// it whatever it holds, or keep it only where its bytes differ from the output's (a
/// file with the same bytes is left untouched, its time of change too).
enum class Existing { kReplace, kKeep, kKeepIfDifferent };

/// Writes a prepared `output` in place (OutputMode::kInPlace): opens its target without
/// waiting, should a FIFO stand there, refuses what may_write_over refuses in what it
/// opened (a directory: as the system refuses to open it), truncates it and writes `size`
/// bytes in one write. The file keeps its mode and owner, being the same file. A file left
/// incomplete by a failed write is removed. Checks no input: would_replace does.
OutputResult write_in_place(const OutputPath& output, const std::uint8_t* bytes, std::size_t size);

/// Creates or replaces the file `path` with `size` bytes in one write: the in-place mode
/// of an output. Where nothing is there, the file is created at once, with no look first.
/// Where something is, the path is prepared (OutputMode::kInPlace), checked not to lead to
/// `input` (would_replace), so that the D88 file being read is never truncated, and
/// written by write_in_place: a FIFO, device or socket is refused without waiting for a
/// reader and without a byte written to it; with Existing::kKeep, anything there is left
/// alone (kExists); with Existing::kKeepIfDifferent, a regular file there is compared and
/// left alone, as `unchanged` or kDiffers. A file left incomplete by a failed write is
/// removed.
OutputResult write_output_file(const std::filesystem::path& path, const std::uint8_t* bytes,
                               std::size_t size, const std::filesystem::path& input,
                               Existing existing = Existing::kReplace);

}  // namespace talvenrode

#endif  // PLATFORM_OUTPUT_FILE_H
