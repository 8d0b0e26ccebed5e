#include "toolkit/d88_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include "d88/d88_file.h"
#include "d88/file_check.h"
#include "d88/names.h"
#include "platform/file_bytes.h"
#include "platform/input_stream.h"
#include "platform/open_file.h"
#include "toolkit/messages.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHeaderSize = d88::kImageHeaderSize;

/// The reason the reader gives, or failing that the C library's, or a generic one.
int open_error(const d88::D88File& disk) {
  if (disk.error() != 0) return disk.error();
  return errno != 0 ? errno : EIO;
}

/// How far into the file the reader and the checks below look once it is open: to the
/// recorded end of every image it found (a header at least), and to the end of a header
/// where another image would begin.
std::int64_t extent_of(d88::D88File& disk) {
  std::int64_t extent = kHeaderSize;
  for (int i = 0; i < disk.image_count(); ++i) {
    if (!disk.select_image(i)) break;
    const std::int64_t offset = disk.image_offset(i);
    const std::int64_t end = offset + std::max<std::int64_t>(disk.disk_size(), 0);
    extent = std::max({extent, offset + kHeaderSize, end + kHeaderSize});
  }
  return extent;
}

/// Refuses a D88 file just opened into `disk` that is plainly none, and warns of its quirks.
bool check_opened(const std::string& name, d88::D88File& disk, Messages& messages) {
  const d88::FileCheck check = d88::check_file(disk);
  const std::string refused = name + " is not a D88 file: ";
  const std::string header = counted(kHeaderSize, "byte", "bytes");
  if (check.not_d88 == d88::NotD88::kShorterThanHeader) {
    messages.error(refused + "it is shorter than one image header (" + header + ")");
    return false;
  }
  if (check.not_d88 == d88::NotD88::kFirstImageTooSmall) {
    messages.error(refused + "its first image records a size of " +
                   grouped_signed(check.first_image_size) + " bytes, less than one image header (" +
                   header + ")");
    return false;
  }
  if (check.cut_short) {
    messages.warning(
        name + ": image " + std::to_string(check.cut_short->image) + " is cut short: it records " +
        counted(static_cast<std::uint64_t>(check.cut_short->recorded), "byte", "bytes") +
        ", and the file holds " + grouped(static_cast<std::uint64_t>(check.cut_short->held)) +
        " from its start");
  }
  if (check.images_past_limit) {
    messages.warning(name + " holds more than " + std::to_string(d88::kMaxImages) +
                     " images; those past the " + std::to_string(d88::kMaxImages) +
                     "th are not read");
  }
  if (check.read_error != 0) {
    messages.error("cannot read " + name + ": " + reason(check.read_error));
    return false;
  }
  return true;
}

}  // namespace

D88Input::D88Input(std::string argument) : argument_(std::move(argument)) {
  if (is_standard_input()) {
    shown_ = "standard input";
    file_ = standard_input_path();
  } else {
    shown_ = shown_path(argument_);
    file_ = fs::u8path(argument_);
  }
}

bool D88Input::open(Reading reading, Messages& messages) {
  if (is_standard_input()) {
    InputStream stream;
    stream.open_standard_input();
    return read_stream(stream, reading, messages);
  }
  return open_file(reading, messages);
}

bool D88Input::open_file(Reading reading, Messages& messages) {
  std::error_code error;
  const fs::file_status status = fs::status(file_, error);
  if (error) {
    messages.error("cannot open " + shown_ + ": " + reason(errno_of(error, ENOENT)));
    return false;
  }
  if (fs::is_directory(status)) {
    messages.error(shown_ + " is not a D88 file: it is a directory");
    return false;
  }
  if (!fs::is_regular_file(status) && !fs::is_block_file(status)) {
    // A FIFO, a pipe or a device: read as it comes.
    InputStream stream;
    const int failed = stream.open(file_);
    if (failed != 0) {
      messages.error("cannot open " + shown_ + ": " + reason(failed));
      return false;
    }
    return read_stream(stream, reading, messages);
  }
  if (reading == Reading::kWhole) {
    std::uint64_t size = 0;
    const int failed =
        read_file_bytes(file_, std::numeric_limits<std::size_t>::max(), bytes_, size);
    if (failed != 0) {
      messages.error("cannot open " + shown_ + ": " + reason(failed));
      return false;
    }
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
    return check_opened(shown_, d88_, messages);
  }
  errno = 0;
  if (!open_d88_file(d88_, argument_.c_str())) {
    messages.error("cannot open " + shown_ + ": " + reason(open_error(d88_)));
    return false;
  }
  return check_opened(shown_, d88_, messages);
}

bool D88Input::read_stream(InputStream& stream, Reading reading, Messages& messages) {
  if (stream.is_terminal()) {
    messages.error("cannot read " + shown_ + ": it is a terminal");
    return false;
  }
  // Each round finds the next image's header, or meets the end; at most one round more
  // than there are images.
  std::int64_t want = kHeaderSize;
  for (;;) {
    const int failed = stream.read_until(bytes_, static_cast<std::size_t>(want));
    if (failed != 0) {
      messages.error("cannot read " + shown_ + ": " + reason(failed));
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
      messages.error("cannot read " + shown_ + ": " + reason(failed));
      return false;
    }
    too_long = static_cast<std::int64_t>(bytes_.size()) > bound;
    in_memory_ = d88_.open_memory(bytes_.data(), bytes_.size());
  }
  if (!check_opened(shown_, d88_, messages)) {
    return false;
  }
  if (too_long) {
    messages.error("cannot read " + shown_ + " whole: more bytes follow its images than they " +
                   "hold (" + counted(static_cast<std::uint64_t>(want), "byte", "bytes") +
                   "); save it to a file first");
    return false;
  }
  return true;
}

std::string image_label(int index, const char* name) {
  return "image " + std::to_string(index) + " " + d88::quoted_name(name);
}

const char* not_a_game_disk_because(DiskCheck check) {
  return check == DiskCheck::kLabelDiffers ? "the label differs"
                                           : "the catalogue track cannot be read in full";
}

}  // namespace talvenrode::toolkit
