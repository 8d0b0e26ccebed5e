#ifndef PLATFORM_REPLACE_FILE_H
#define PLATFORM_REPLACE_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace talvenrode {

/// The steps of replacing a file, in order.
enum class ReplaceStep {
  kNone,
  kCreate,  // creating the temporary file beside the target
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

/// Replaces the file `path` with `size` bytes so that it is either all the old file or all
/// the new one, also across a crash or a full disk: the bytes go to a temporary file in
/// the same directory, which is flushed to the device and then renamed over `path` (an
/// existing file is replaced, on Windows too). On every failure the temporary file is
/// removed and `path` is left as it was.
ReplaceResult replace_file(const std::filesystem::path& path, const std::uint8_t* bytes,
                           std::size_t size, const ReplaceFault& fault = {});

}  // namespace talvenrode

#endif  // PLATFORM_REPLACE_FILE_H
