#ifndef DISK_IMAGE_INFO_H
#define DISK_IMAGE_INFO_H

#include <cstdint>
#include <string>
#include <vector>

#include "disk/catalogue.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

/// An image's header fields and what its catalogue makes of it: what list, diff and a
/// patch's manifest say of an image.
struct ImageHeader {
  int index = 0;
  std::int64_t offset = 0;
  std::int32_t size = 0;  // as recorded in its header
  int media_type = 0;
  int write_protect = 0;
  std::string name;  // the header's bytes, up to the first NUL
  DiskCheck check = DiskCheck::kCatalogueUnreadable;
  int disk_number = 0;  // of a disk of the game; else 0

  bool is_game_disk() const { return check == DiskCheck::kGameDisk; }
};

/// What one image of a D88 file is, as every command first looks at it: its header, and
/// whether its catalogue says it is a disk of the game.
struct ImageInfo : ImageHeader {
  Catalogue catalogue;  // as read; of use where check is kGameDisk
};

/// Makes image `index` of `d88` current and reads what it is into `info`. Returns 0, or
/// the reason a read of the D88 file failed (not its end: an error of the device).
int read_image(d88::D88File& d88, int index, ImageInfo& info);

/// Two disks of the game with the same number, whose files have the same names.
struct NameClash {
  int first;   // the earlier image with the number
  int second;  // a later one
  int disk_number;
};

/// Every disk of the game among `images` whose number an earlier one has: in one
/// directory, as the flat layout puts them, their files would take each other's names.
std::vector<NameClash> name_clashes(const std::vector<ImageInfo>& images);

}  // namespace talvenrode

#endif  // DISK_IMAGE_INFO_H
