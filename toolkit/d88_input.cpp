#include "toolkit/d88_input.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "d88/d88_file.h"
#include "d88/names.h"
#include "platform/file_bytes.h"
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
                     std::to_string(recorded) + " bytes, and the file holds " +
                     std::to_string(size - offset) + " from its start");
  }
  const std::int64_t next = offset + recorded;
  if (disk.image_count() == d88::kMaxImages && next >= 0 && next <= size - kHeaderSize) {
    messages.warning(name + " holds more than " + std::to_string(d88::kMaxImages) +
                     " images; those past the " + std::to_string(d88::kMaxImages) +
                     "th are not read");
  }
}

/// Refuses what is there at `path` when it cannot be a D88 file at all.
bool check_there(const std::string& name, const fs::path& path, Messages& messages) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    messages.error("cannot open " + name + ": " + reason(errno_of(error, ENOENT)));
    return false;
  }
  if (fs::is_directory(status)) {
    messages.error(name + " is not a D88 file: it is a directory");
    return false;
  }
  return true;
}

/// Refuses a D88 file just opened into `disk`, of `size` bytes (-1: not known), that is
/// plainly none, and warns of its quirks.
bool check_opened(const std::string& name, std::int64_t size, d88::D88File& disk,
                  Messages& messages) {
  const std::string refused = name + " is not a D88 file: ";
  if (disk.image_count() == 0 || !disk.select_image(0)) {
    if (disk.error() != 0) {
      messages.error("cannot read " + name + ": " + reason(disk.error()));
    } else {
      messages.error(refused + "it is shorter than one image header (" +
                     std::to_string(kHeaderSize) + " bytes)");
    }
    return false;
  }
  if (disk.disk_size() < kHeaderSize) {
    messages.error(refused + "its first image records a size of " +
                   std::to_string(disk.disk_size()) + " bytes, less than one image header (" +
                   std::to_string(kHeaderSize) + " bytes)");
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

bool open_d88_input(const std::string& name, d88::D88File& disk, Messages& messages) {
  const fs::path path = fs::u8path(name);
  if (!check_there(name, path, messages)) return false;
  errno = 0;
  if (!disk.open(name.c_str())) {
    messages.error("cannot open " + name + ": " + reason(open_error(disk)));
    return false;
  }
  return check_opened(name, size_of(path), disk, messages);
}

bool read_d88_input(const std::string& name, std::vector<std::uint8_t>& bytes, d88::D88File& disk,
                    Messages& messages) {
  const fs::path path = fs::u8path(name);
  if (!check_there(name, path, messages)) return false;
  std::uint64_t size = 0;
  const int error = read_file_bytes(path, std::numeric_limits<std::size_t>::max(), bytes, size);
  if (error != 0) {
    messages.error("cannot open " + name + ": " + reason(error));
    return false;
  }
  disk.open_memory(bytes.data(), bytes.size());
  return check_opened(name, static_cast<std::int64_t>(bytes.size()), disk, messages);
}

std::string image_label(int index, const char* name) {
  return "image " + std::to_string(index) + " " + d88::quoted_name(name);
}

const char* not_a_game_disk_because(DiskCheck check) {
  return check == DiskCheck::kLabelDiffers ? "the label differs"
                                           : "the catalogue track cannot be read in full";
}

}  // namespace talvenrode::toolkit
