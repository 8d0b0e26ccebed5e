/*
 * Gathers one disk's owners, sector records, files and free space into a MapImage, then cuts its
 * tiles into the 256-byte units that the renderers draw. map_image fills the image and units_of
 * reads only its tiles, which must come track by track, sector by sector and by rising offset.
 * weight settles which owner a shared unit shows.
 */
#include "view/map_model.h"

#include <algorithm>

#include "disk/game_disk.h"
#include "disk/image_info.h"
#include "disk/layout.h"

namespace talvenrode::view {

const MapFile* MapImage::file(int slot) const {
  // A binary search, so files must be in rising slot order: with slots 0, 2 and 5, asking for 3
  // lands on 5 and gives null.
  const auto found = std::lower_bound(files.begin(), files.end(), slot,
                                      [](const MapFile& file, int s) { return file.slot < s; });
  return found != files.end() && found->slot == slot ? &*found : nullptr;
}

std::string catalogue_word(const MapImage& image, const Tile& tile) {
  if (tile.catalogue_of < 0 || tile.catalogue_of == image.index) return "catalogue";
  return "catalogue of image " + std::to_string(tile.catalogue_of);
}

MapImage map_image(const ImageInfo& info, const GameDisk& disk, const DiskMap& map,
                   std::string name_utf8) {
  MapImage image;
  image.index = info.index;
  image.name = info.name;
  image.name_utf8 = std::move(name_utf8);
  image.disk_number = disk.disk_number();
  image.last_track = map.last_track();
  image.tiles = map.tiles();
  image.free = free_space(placeable_runs(disk, map));
  // A sector that is not found is pushed too, because MapImage::sector computes its index as track
  // * 5 + (r - 1).
  for (int t = 0; t <= map.last_track(); ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& data = disk.sector(t, r);
      MapSector sector;
      sector.track = t;
      sector.sector = r;
      sector.found = data.found();
      sector.length = data.length();
      sector.status = data.status();
      sector.deleted = data.deleted();
      image.sectors.push_back(sector);
    }
  }
  for (const SlotModel& slot : disk.slots()) {
    image.files.push_back({slot.slot, output_name(disk.disk_number(), slot.slot), slot.entry,
                           slot.room, slot.grow_room});
  }
  return image;
}

namespace {

/// How much an owner needs seeing, where several share a cell: the larger, the more.
int weight(Owner owner) {
  switch (owner) {
    case Owner::kOverlap:
      return 5;
    case Owner::kMissing:
      return 4;
    case Owner::kFile:
      return 3;
    case Owner::kCatalogue:
      return 2;
    case Owner::kData:
      return 1;
    case Owner::kFree:
      return 0;
  }
  return 0;
}

}  // namespace

std::vector<Unit> units_of(const MapImage& image) {
  std::vector<Unit> units;
  for (const Tile& tile : image.tiles) {
    // Each pass cuts one piece at the next unit edge: a tile of 330 bytes at 0 gives 0-255 and
    // 256-329, and the next tile, at 330, joins the unit at 256.
    for (int at = tile.offset; at < tile.offset + tile.length;) {
      const int unit_start = at / kUnit * kUnit;
      const int end = std::min(tile.offset + tile.length, unit_start + kUnit);
      if (units.empty() || units.back().track != tile.track || units.back().sector != tile.sector ||
          units.back().offset != unit_start) {
        Unit unit;
        unit.track = tile.track;
        unit.sector = tile.sector;
        unit.offset = unit_start;
        unit.shown = tile.owner;
        units.push_back(unit);
      }
      Unit& unit = units.back();
      Tile run = tile;
      run.offset = at;
      run.length = end - at;
      if (weight(run.owner) > weight(unit.shown)) unit.shown = run.owner;
      unit.runs.push_back(std::move(run));
      at = end;
    }
  }
  // This waits until shown is final: an overlap later in the unit outweighs a file, and slot then
  // stays -1.
  for (Unit& unit : units) {
    for (const Tile& run : unit.runs) {
      if (unit.shown == Owner::kFile && run.owner == Owner::kFile) {
        unit.slot = run.slots.front();
        break;
      }
    }
  }
  return units;
}

}  // namespace talvenrode::view
