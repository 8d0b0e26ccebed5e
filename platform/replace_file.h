#ifndef PLATFORM_REPLACE_FILE_H
#define PLATFORM_REPLACE_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/contents.h"

namespace talvenrode {

/// The steps of replacing a file, in order.
enum class ReplaceStep {
  kNone,
  kCreate,  // creating the temporary file beside the target
  kKeep,    // giving it the mode of the file it replaces
  kWrite,
  kFlush,  // to the device
  kClose,
  kRename,  // over the target
};

struct ReplaceResult {
  ReplaceStep failed = ReplaceStep::kNone;  // the step that failed
  int error = 0;                            // errno-style reason
  bool ok() const { return failed == ReplaceStep::kNone; }
};

/// Makes one step fail with `error`, as though the system had refused it, so that tests can
/// reach every failure path.
struct ReplaceFault {
  ReplaceStep step = ReplaceStep::kNone;
  int error = 0;
};

/// What a replaced file keeps of the file it replaces.
struct KeptAttributes {
  bool known = false;      // false: the new file gets what a new file gets
  std::uint32_t mode = 0;  // permission bits (rwx for owner, group, others)
  // POSIX: the owner and group, given where the process may set them; a failure to is
  // no failure of the replacement.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

struct ReplaceOptions {
  KeptAttributes keep;
  ReplaceFault fault;
};

/// Replaces the file `path` with `size` bytes so that it is either all the old file or all
/// the new one, also across a crash or a full disk: the bytes go to a temporary file in
/// the same directory, which is flushed to the device and then renamed over `path` (an
/// existing file is replaced, on Windows too, also one marked read-only). On every failure
/// the temporary file is removed and `path` is left as it was. `path` itself is replaced,
/// also when it is a symbolic link; output_path.h finds the file a link leads to.
ReplaceResult replace_file(const std::filesystem::path& path, const std::uint8_t* bytes,
                           std::size_t size, const ReplaceOptions& options = {});

/// The same with `contents` had a piece at a time. Long runs of zeros are left as holes,
/// where the file system has them (not on Windows), so a file that has holes keeps them.
ReplaceResult replace_file(const std::filesystem::path& path, Contents& contents,
                           const ReplaceOptions& options = {});

}  // namespace talvenrode

#endif  // PLATFORM_REPLACE_FILE_H
