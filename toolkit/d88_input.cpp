#include "toolkit/d88_input.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "d88/d88_file.h"
#include "d88/file_check.h"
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

/// Refuses a D88 file just opened into `disk` that is plainly none, and warns of its quirks.
bool check_opened(const std::string& name, d88::D88File& disk, Messages& messages) {
  const d88::FileCheck check = d88::check_file(disk);
  const std::string refused = name + " is not a D88 file: ";
  if (check.not_d88 == d88::NotD88::kShorterThanHeader) {
    messages.error(refused + "it is shorter than one image header (" + std::to_string(kHeaderSize) +
                   " bytes)");
    return false;
  }
  if (check.not_d88 == d88::NotD88::kFirstImageTooSmall) {
    messages.error(refused + "its first image records a size of " +
                   std::to_string(check.first_image_size) + " bytes, less than one image header (" +
                   std::to_string(kHeaderSize) + " bytes)");
    return false;
  }
  if (check.cut_short) {
    messages.warning(name + ": image " + std::to_string(check.cut_short->image) +
                     " is cut short: it records " + std::to_string(check.cut_short->recorded) +
                     " bytes, and the file holds " + std::to_string(check.cut_short->held) +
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

bool open_d88_input(const std::string& name, d88::D88File& disk, Messages& messages) {
  const fs::path path = fs::u8path(name);
  if (!check_there(name, path, messages)) return false;
  errno = 0;
  if (!disk.open(name.c_str())) {
    messages.error("cannot open " + name + ": " + reason(open_error(disk)));
    return false;
  }
  return check_opened(name, disk, messages);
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
  return check_opened(name, disk, messages);
}

std::string image_label(int index, const char* name) {
  return "image " + std::to_string(index) + " " + d88::quoted_name(name);
}

const char* not_a_game_disk_because(DiskCheck check) {
  return check == DiskCheck::kLabelDiffers ? "the label differs"
                                           : "the catalogue track cannot be read in full";
}

}  // namespace talvenrode::toolkit
