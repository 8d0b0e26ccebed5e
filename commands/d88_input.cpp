#include "commands/d88_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "d88/d88_file.h"
#include "d88/file_check.h"
#include "platform/file_bytes.h"
#include "platform/file_kind.h"
#include "platform/input_stream.h"
#include "platform/open_file.h"

namespace talvenrode::commands {
namespace {

/// The reason the reader gives, or failing that the C library's, or a generic one.
int open_error(const d88::D88File& disk) {
  if (disk.error() != 0) return disk.error();
  return errno != 0 ? errno : EIO;
}

/// How far into a stream the reader and the checks look once it is open: to the recorded
/// end of every image whose header it holds, and a header past it where another image may
/// begin.
std::int64_t extent_of(d88::D88File& disk) {
  std::int64_t extent = d88::kImageHeaderSize;
  for (int i = 0; i < disk.image_count(); ++i) {
    if (!disk.select_image(i)) break;
    const std::int64_t offset = disk.image_offset(i);
    const std::int64_t end = offset + std::max<std::int64_t>(disk.disk_size(), 0);
    extent = std::max({extent, offset + d88::kImageHeaderSize, end + d88::kImageHeaderSize});
  }
  return extent;
}

}  // namespace

InputProblem D88Input::problem(InputFault fault, int error) const {
  InputProblem problem{fault, shown()};
  problem.error = error;
  return problem;
}

bool D88Input::open(Reading reading, Report<InputProblem>& report) {
  if (source_.in_memory()) return open_bytes(reading, report);
  if (reading == Reading::kBySeeking) return open_seeking(report);
  if (is_standard_input()) {
    InputStream stream;
    stream.open_standard_input();
    return read_stream(stream, reading, report);
  }
  return open_file(reading, report);
}

/// Refuses a D88 file just opened into `disk` that is plainly none, and warns of its quirks.
bool D88Input::checked(Report<InputProblem>& report) {
  const d88::FileCheck check = d88::check_file(d88_);
  if (check.not_d88 == d88::NotD88::kShorterThanHeader) {
    report.error(problem(InputFault::kShorterThanHeader));
    return false;
  }
  if (check.not_d88 == d88::NotD88::kFirstImageTooSmall) {
    InputProblem small = problem(InputFault::kFirstImageTooSmall);
    small.recorded = check.first_image_size;
    report.error(small);
    return false;
  }
  if (check.cut_short) {
    InputProblem cut = problem(InputFault::kCutShort);
    cut.image = check.cut_short->image;
    cut.recorded = check.cut_short->recorded;
    cut.held = check.cut_short->held;
    report.warning(cut);
  }
  if (check.images_past_limit) report.warning(problem(InputFault::kImagesPastLimit));
  if (check.read_error != 0) {
    report.error(problem(InputFault::kCannotRead, check.read_error));
    return false;
  }
  return true;
}

bool D88Input::open_bytes(Reading reading, Report<InputProblem>& report) {
  const std::vector<std::uint8_t>& held = source_.bytes();
  if (reading == Reading::kAsNeeded || reading == Reading::kBySeeking) {
    // Only read: the reader reads the source's own bytes, which it shares.
    in_memory_ = d88_.open_memory(held.data(), held.size());
  } else {
    bytes_ = held;  // to be changed in place
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
  }
  return checked(report);
}

bool D88Input::open_file(Reading reading, Report<InputProblem>& report) {
  int error = 0;
  const FileKind kind = file_kind_behind(file(), error);
  if (kind == FileKind::kMissing) {
    report.error(problem(InputFault::kCannotOpen, error != 0 ? error : ENOENT));
    return false;
  }
  if (kind == FileKind::kDirectory) {
    report.error(problem(InputFault::kIsDirectory));
    return false;
  }
  if (kind != FileKind::kRegular && kind != FileKind::kBlockDevice) {
    // A FIFO, a pipe or a device: read as it comes.
    InputStream stream;
    const int failed = stream.open(file());
    if (failed != 0) {
      report.error(problem(InputFault::kCannotOpen, failed));
      return false;
    }
    return read_stream(stream, reading, report);
  }
  if (reading == Reading::kWhole) {
    std::uint64_t size = 0;
    const int failed =
        read_file_bytes(file(), std::numeric_limits<std::size_t>::max(), bytes_, size);
    if (failed != 0) {
      report.error(problem(InputFault::kCannotOpen, failed));
      return false;
    }
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
    return checked(report);
  }
  errno = 0;
  if (!open_d88_file(d88_, argument().c_str())) {
    report.error(problem(InputFault::kCannotOpen, open_error(d88_)));
    return false;
  }
  return checked(report);
}

bool D88Input::open_seeking(Report<InputProblem>& report) {
  errno = 0;
  if (!open_d88_file(d88_, argument().c_str())) {
    report.error(problem(InputFault::kCannotOpen, open_error(d88_)));
    return false;
  }
  return checked(report);
}

bool D88Input::read_stream(InputStream& stream, Reading reading, Report<InputProblem>& report) {
  if (stream.is_terminal()) {
    report.error(problem(InputFault::kIsTerminal));
    return false;
  }
  // Each round finds the next image's header, or meets the end; at most one round more
  // than there are images.
  std::int64_t want = d88::kImageHeaderSize;
  for (;;) {
    const int failed = stream.read_until(bytes_, static_cast<std::size_t>(want));
    if (failed != 0) {
      report.error(problem(InputFault::kCannotRead, failed));
      return false;
    }
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
    const std::int64_t extent = extent_of(d88_);
    if (stream.ended() || extent <= want) break;
    want = extent;
  }
  bool too_long = false;
  if (reading != Reading::kAsNeeded && !stream.ended()) {
    // Trailing bytes are copied too, so they are read; but no more of them than the
    // images hold, which keeps the cost of the input that of its images.
    const std::int64_t bound = want + want;
    const int failed = stream.read_until(bytes_, static_cast<std::size_t>(bound) + 1);
    if (failed != 0) {
      report.error(problem(InputFault::kCannotRead, failed));
      return false;
    }
    too_long = static_cast<std::int64_t>(bytes_.size()) > bound;
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
  }
  if (!checked(report)) return false;
  if (too_long) {
    InputProblem trailing = problem(InputFault::kTooMuchTrailing);
    trailing.held = want;
    report.error(trailing);
    return false;
  }
  return true;
}

}  // namespace talvenrode::commands
