/*
 * Walks the images in index order, building each game disk's model to list its used slots, then
 * mapping it for free space; the first failed read ends the walk.
 */
#include "commands/listing.h"

#include "d88/d88_file.h"
#include "disk/disk_map.h"
#include "disk/image_bounds.h"
#include "disk/layout.h"

namespace talvenrode::commands {
int read_listing(d88::D88File& d88, std::vector<ImageListing>& images, int only) {
  const ImageBounds bounds(d88);
  // Free space is what placement may take: never bytes any disk's catalogue is read from.
  std::vector<CatalogueBytes> catalogues;
  // Not narrowed by `only`: another disk's catalogue may lie in sectors of the one listed.
  if (const int error = find_catalogues(d88, catalogues)) return error;
  GameDisk disk;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < d88.image_count(); ++i) {
    // An `only` past the last image matches nothing and gives no error, so list checks it
    // beforehand.
    if (only >= 0 && i != only) continue;
    ImageListing listing;
    if (const int error = read_image(d88, i, listing.image)) return error;
    if (listing.image.is_game_disk()) {
      if (const int error = disk.build(d88, listing.image, bounds)) return error;
      for (const SlotModel& slot : disk.slots()) {
        FileListing file;
        file.name = output_name(disk.disk_number(), slot.slot);
        file.path = output_path(Layout::kImageDirectories, i, disk.disk_number(), slot.slot);
        file.slot = slot;
        if (slot.read.written) {
          if (!disk.read_file(d88, slot, bytes, file.crc32)) return d88.error();
        }
        listing.files.push_back(std::move(file));
      }
      const DiskMap map(disk, d88, catalogues);
      if (map.error() != 0) return map.error();
      listing.free = free_space(placeable_runs(disk, map));
    }
    // Reached only once the image is read whole, so a failure leaves no half-filled listing.
    images.push_back(std::move(listing));
  }
  return 0;
}

}  // namespace talvenrode::commands
