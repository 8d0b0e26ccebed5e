#ifndef COMMANDS_PATCH_INPUT_H
#define COMMANDS_PATCH_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/report.h"
#include "commands/source.h"
#include "game_patch/manifest.h"
#include "patch/bps_decode.h"

namespace talvenrode::commands {

/// What reading a patch can meet.
enum class PatchFault {
  kCannotOpen,   // `error`
  kCannotRead,   // `error`
  kIsTerminal,   // standard input or the path is a terminal, which is never waited on
  kIsDirectory,  // not a BPS patch: a directory
  kRefused,      // the codec refuses it: `refused` says why, with its figures
};

/// One thing met reading the patch `shown` (as messages name it).
struct PatchProblem {
  PatchFault fault = PatchFault::kCannotOpen;
  std::string shown;
  int error = 0;  // errno-style
  bps::Fault refused;
};

/// What is done with a patch whose manifest is there but is not read.
enum class ManifestInstead {
  kAppliedAsPlain,  // patch apply applies it as a plain BPS patch
  kHeaderOnly,      // patch info shows only its header
};

/// Warning: the manifest of the patch `shown` is there, but is not read (`state`: of a
/// later `version`, unreadable or too large, `why`).
struct ManifestProblem {
  ManifestRead state;
  std::string shown;
  std::int64_t version = 0;
  std::string why;
  ManifestInstead instead = ManifestInstead::kAppliedAsPlain;
};

/// Warns in `report` of `reading`, the manifest of the patch `shown`, where it is there but
/// is not read; nothing where it was read or where there is none.
template <typename Problem>
void warn_of_manifest(const ManifestReading& reading, const std::string& shown,
                      ManifestInstead instead, Report<Problem>& report) {
  if (reading.state == ManifestRead::kNone || reading.state == ManifestRead::kRead) return;
  report.warning(ManifestProblem{reading.state, shown, reading.version, reading.why, instead});
}

/// A patch a command reads whole: a file, a pipe or FIFO or standard input read as it
/// comes, or bytes in memory, read where they are.
class PatchInput {
 public:
  explicit PatchInput(Source source) : source_(std::move(source)) {}

  const Source& source() const { return source_; }
  const std::string& shown() const { return source_.shown(); }

  /// Reads it whole, and its header and trailer into info(). False, having said why, if
  /// it cannot be read or the codec refuses it.
  bool read(Report<PatchProblem>& report);

  const std::uint8_t* data() const { return in_memory() ? source_.bytes().data() : bytes_.data(); }
  std::size_t size() const { return in_memory() ? source_.bytes().size() : bytes_.size(); }
  const bps::PatchInfo& info() const { return info_; }
  bps::PatchInfo& info() { return info_; }

  /// Lets go of the bytes read.
  void release() { std::vector<std::uint8_t>().swap(bytes_); }

 private:
  bool in_memory() const { return source_.in_memory(); }
  bool read_file(Report<PatchProblem>& report);
  PatchProblem problem(PatchFault fault, int error = 0) const;

  Source source_;
  std::vector<std::uint8_t> bytes_;
  bps::PatchInfo info_;
};

}  // namespace talvenrode::commands

#endif  // COMMANDS_PATCH_INPUT_H
