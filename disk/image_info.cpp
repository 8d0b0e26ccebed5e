/*
 * Gathers an image's header fields and catalogue verdict into one record, and finds disks whose
 * numbers repeat among such records.
 */
#include "disk/image_info.h"

#include <map>

#include "d88/d88_file.h"

namespace talvenrode {

int read_image(d88::D88File& d88, int index, ImageInfo& info) {
  d88.select_image(index);
  if (d88.error() != 0) return d88.error();
  info.index = index;
  info.offset = d88.image_offset(index);
  info.size = d88.disk_size();
  info.media_type = d88.media_type();
  info.write_protect = d88.write_protect();
  info.name = d88.image_name();
  info.check = read_catalogue(d88, info.catalogue);
  info.disk_number = info.is_game_disk() ? info.catalogue.disk_number() : 0;
  // Asked again because reading the catalogue may have hit a device error after the fields were
  // filled.
  return d88.error();
}

std::vector<NameClash> name_clashes(const std::vector<ImageInfo>& images) {
  std::vector<NameClash> clashes;
  std::map<int, int> first_with;  // disk number -> image
  for (const ImageInfo& image : images) {
    if (!image.is_game_disk()) continue;
    // emplace keeps the earliest image: numbers 1, 2, 1, 1 on images 0 to 3 give clashes 0-2 and
    // 0-3.
    const auto [first, added] = first_with.emplace(image.disk_number, image.index);
    if (!added) clashes.push_back({first->second, image.index, image.disk_number});
  }
  return clashes;
}

}  // namespace talvenrode
