#include "toolkit/d88_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include "d88/names.h"
#include "platform/file_bytes.h"
#include "platform/input_stream.h"
#include "toolkit/messages.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHeaderSize = d88::kImageHeaderSize;
constexpr char kStandardInput[] = "-";

/// The reason the reader gives, or failing that the C library's, or a generic one.
int open_error(const d88::D88File& disk) {
  if (disk.error() != 0) return disk.error();
  return errno != 0 ? errno : EIO;
}

/// The size of the file at `path`, or -1 where it has none, as a file that is not a
/// regular one may not.
std::int64_t size_of(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
    return -1;
  }
  return static_cast<std::int64_t>(size);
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

/// Warns of what the reader passes over silently; needs the file's size.
void warn_of_quirks(const std::string& name, std::int64_t size, d88::D88File& disk,
                    Messages& messages) {
  if (size < 0) return;
  // Every image but the last is followed by a whole header, so only the last can be short.
  const int last = disk.image_count() - 1;
  if (!disk.select_image(last)) return;
  const std::int64_t offset = disk.image_offset(last);
  const std::int64_t recorded = disk.disk_size();
  if (recorded > size - offset) {
    messages.warning(name + ": image " + std::to_string(last) + " is cut short: it records " +
                     counted(static_cast<std::uint64_t>(recorded), "byte", "bytes") +
                     ", and the file holds " + grouped(static_cast<std::uint64_t>(size - offset)) +
                     " from its start");
  }
  const std::int64_t next = offset + recorded;
  if (disk.image_count() == d88::kMaxImages && next >= 0 && next <= size - kHeaderSize) {
    messages.warning(name + " holds more than " + std::to_string(d88::kMaxImages) +
                     " images; those past the " + std::to_string(d88::kMaxImages) +
                     "th are not read");
  }
}

/// Refuses a D88 file just opened into `disk`, of `size` bytes (-1: not known), that is
/// plainly none, and warns of its quirks.
bool check_opened(const std::string& name, std::int64_t size, d88::D88File& disk,
                  Messages& messages) {
  const std::string refused = name + " is not a D88 file: ";
  const std::string header = counted(kHeaderSize, "byte", "bytes");
  if (disk.image_count() == 0 || !disk.select_image(0)) {
    if (disk.error() != 0) {
      messages.error("cannot read " + name + ": " + reason(disk.error()));
    } else {
      messages.error(refused + "it is shorter than one image header (" + header + ")");
    }
    return false;
  }
  if (disk.disk_size() < kHeaderSize) {
    messages.error(
        refused + "its first image records a size of " +
        counted(static_cast<std::uint64_t>(std::max(disk.disk_size(), 0)), "byte", "bytes") +
        ", less than one image header (" + header + ")");
    return false;
  }
  warn_of_quirks(name, size, disk, messages);
  if (disk.error() != 0) {
    messages.error("cannot read " + name + ": " + reason(disk.error()));
    return false;
  }
  return true;
}

}  // namespace

D88Input::D88Input(std::string argument) : argument_(std::move(argument)) {
  if (argument_ == kStandardInput) {
    shown_ = "standard input";
    file_ = standard_input_path();
  } else {
    shown_ = shown_path(argument_);
    file_ = fs::u8path(argument_);
  }
}

bool D88Input::open(Reading reading, Messages& messages) {
  if (argument_ == kStandardInput) {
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
    disk_.open_memory(bytes_.data(), bytes_.size());
    return check_opened(shown_, static_cast<std::int64_t>(bytes_.size()), disk_, messages);
  }
  errno = 0;
  if (!disk_.open(argument_.c_str())) {
    messages.error("cannot open " + shown_ + ": " + reason(open_error(disk_)));
    return false;
  }
  return check_opened(shown_, size_of(file_), disk_, messages);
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
    disk_.open_memory(bytes_.data(), bytes_.size());
    const std::int64_t extent = extent_of(disk_);
    if (stream.ended() || extent <= want) break;
    want = extent;
  }
  bool too_long = false;
  if (reading == Reading::kWhole && !stream.ended()) {
    // Trailing bytes are copied too, so they are read; but no more of them than the
    // images hold, which keeps the cost of the input that of its images.
    const std::int64_t bound = want + want;
    const int failed = stream.read_until(bytes_, static_cast<std::size_t>(bound) + 1);
    if (failed != 0) {
      messages.error("cannot read " + shown_ + ": " + reason(failed));
      return false;
    }
    too_long = static_cast<std::int64_t>(bytes_.size()) > bound;
    disk_.open_memory(bytes_.data(), bytes_.size());
  }
  if (!check_opened(shown_, static_cast<std::int64_t>(bytes_.size()), disk_, messages)) {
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
