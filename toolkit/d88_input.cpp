#include "toolkit/d88_input.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "d88/d88_file.h"
#include "info/d88_info.h"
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

/// Warns of what the reader passes over silently; needs the file's size, which a file
/// that is not a regular one may not have.
void warn_of_quirks(const std::string& name, const fs::path& path, d88::D88File& disk,
                    Messages& messages) {
  std::error_code error;
  const std::uintmax_t file_size = fs::file_size(path, error);
  if (error || file_size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
    return;
  }
  const auto size = static_cast<std::int64_t>(file_size);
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

}  // namespace

bool open_d88_input(const std::string& name, d88::D88File& disk, Messages& messages) {
  const fs::path path = fs::u8path(name);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    messages.error("cannot open " + name + ": " + reason(errno_of(error, ENOENT)));
    return false;
  }
  const std::string refused = name + " is not a D88 file: ";
  if (fs::is_directory(status)) {
    messages.error(refused + "it is a directory");
    return false;
  }
  errno = 0;
  if (!disk.open(name.c_str())) {
    messages.error("cannot open " + name + ": " + reason(open_error(disk)));
    return false;
  }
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
  warn_of_quirks(name, path, disk, messages);
  if (disk.error() != 0) {
    messages.error("cannot read " + name + ": " + reason(disk.error()));
    return false;
  }
  return true;
}

std::string image_label(int index, const char* name) {
  return "image " + std::to_string(index) + " " + d88info::quoted_name(name);
}

}  // namespace talvenrode::toolkit
