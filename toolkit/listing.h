#ifndef TOOLKIT_LISTING_H
#define TOOLKIT_LISTING_H

#include <cstdint>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "extract/catalogued_file.h"

namespace d88 {
class D88File;
}

namespace talvenrode::toolkit {

/// One used catalogue slot, read as extraction reads it.
struct FileListing {
  int slot = 0;
  std::string name;  // the output name, "FILE001A"
  std::string path;  // where extract writes it without --flat, "000/FILE001A"
  CatalogueEntry entry{};
  FileRead read;
  std::uint32_t crc32 = 0;  // of exactly the bytes extraction writes; 0 when it writes none
};

struct ImageListing {
  int index = 0;
  std::int64_t offset = 0;
  std::int32_t size = 0;  // as recorded in its header
  int media_type = 0;
  std::string name;  // the header's bytes, up to the first NUL
  DiskCheck check = DiskCheck::kCatalogueUnreadable;
  int disk_number = 0;  // of a disk of the game
  std::vector<FileListing> files;
};

/// Reads every image of the open `disk`, or only image `only` when it is not negative.
/// Returns 0, or the reason a read of the D88 file failed, after which `images` holds what
/// was read before.
int read_listing(d88::D88File& disk, std::vector<ImageListing>& images, int only = -1);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_LISTING_H
