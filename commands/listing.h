#ifndef COMMANDS_LISTING_H
#define COMMANDS_LISTING_H

#include <cstdint>
#include <string>
#include <vector>

#include "disk/free_space.h"
#include "disk/game_disk.h"
#include "disk/image_info.h"

namespace d88 {
class D88File;
}

namespace talvenrode::commands {

/// One used catalogue slot, as the disk model reads it.
struct FileListing {
  std::string name;  // the output name, "FILE001A"
  std::string path;  // where extract writes it without --flat, "000/FILE001A"
  SlotModel slot;
  std::uint32_t crc32 = 0;  // of exactly the bytes extraction writes; 0 when it writes none
};

struct ImageListing {
  ImageInfo image;
  std::vector<FileListing> files;  // of a disk of the game
  FreeSpace free;                  // of a disk of the game: what --relocate may use
};

/// Reads every image of the open `d88`, or only image `only` when it is not negative.
/// Returns 0, or the reason a read of the D88 file failed, after which `images` holds what
/// was read before.
int read_listing(d88::D88File& d88, std::vector<ImageListing>& images, int only = -1);

}  // namespace talvenrode::commands

#endif  // COMMANDS_LISTING_H
