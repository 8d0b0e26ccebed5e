/*
 * Walks the images of an open D88 file and, on each disk of the game, reads the used catalogue
 * slots and checksums what was read. One reader serves all slots, so its bytes are used before the
 * next read. Each step that touches the disk is followed by a look at its error, and an image
 * joins the list only when finished, so a failure leaves no half-filled one.
 */
#include "toolkit/listing.h"

#include <zlib.h>

#include "d88/d88_file.h"

namespace talvenrode::toolkit {
namespace {

std::uint32_t crc32_of(const std::uint8_t* bytes, int size) {
  return static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

}  // namespace

int read_listing(d88::D88File& disk, std::vector<ImageListing>& images, int only) {
  Catalogue catalogue;
  CataloguedFileReader reader;
  for (int i = 0; i < disk.image_count(); ++i) {
    // An `only` beyond the last image matches nothing: the list gains no entry and 0 is returned.
    if (only >= 0 && i != only) continue;
    disk.select_image(i);
    if (disk.error() != 0) return disk.error();
    ImageListing image;
    image.index = i;
    image.offset = disk.image_offset(i);
    image.size = disk.disk_size();
    image.media_type = disk.media_type();
    image.name = disk.image_name();
    image.check = read_catalogue(disk, catalogue);
    if (disk.error() != 0) return disk.error();
    if (image.check == DiskCheck::kGameDisk) {
      image.disk_number = catalogue.disk_number();
      const std::string directory = image_directory_name(i);
      for (int slot = 0; slot < kSlotCount; ++slot) {
        FileListing file;
        file.entry = catalogue.entry(slot);
        if (file.entry.size == 0) continue;
        file.slot = slot;
        file.name = output_name(image.disk_number, slot);
        file.path = directory + "/" + file.name;
        file.read = reader.read(disk, file.entry);
        if (disk.error() != 0) return disk.error();
        if (file.read.written) file.crc32 = crc32_of(reader.bytes(), file.read.size);
        image.files.push_back(std::move(file));
      }
    }
    images.push_back(std::move(image));
  }
  return 0;
}

}  // namespace talvenrode::toolkit
