#ifndef VIEW_MAP_MODEL_H
#define VIEW_MAP_MODEL_H

/// What a map of a disk of the game shows: the owners of its bytes as the disk map gives
/// them (disk/disk_map.h), and beside them what the sectors' records say and what each
/// file is called, gathered once, so that every renderer is a function of this and of the
/// style table alone and works nothing out of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/catalogue.h"
#include "disk/disk_map.h"
#include "disk/free_space.h"

namespace talvenrode {
class GameDisk;
struct ImageInfo;
}  // namespace talvenrode

namespace talvenrode::view {

struct MapFile {
  int slot = 0;
  std::string name;  // its output name, "FILE001A"
  CatalogueEntry entry{};
  int room = 0;
  int grow_room = 0;
};

/// A data sector as its record says it is.
struct MapSector {
  int track = 0;
  int sector = 0;  // 1..5
  bool found = false;
  int length = 0;  // the record's data-length field
  std::uint8_t status = 0;
  std::uint8_t deleted = 0;

  /// The drive read it with an error, or it carries a deleted-data mark.
  bool damaged() const { return found && (status != 0 || deleted != 0); }
};

/// How a file of a map differs from the file of its slot on the map it is compared with.
enum class FileChange { kChanged, kMoved, kAdded, kRemoved };

struct FileNote {
  int slot = 0;
  std::string name;
  FileChange change = FileChange::kChanged;
  CatalogueEntry before{};  // but kAdded
  CatalogueEntry now{};     // but kRemoved
};

/// What differs from the map compared with (view/map_compare.h).
struct Comparison {
  bool made = false;
  std::vector<bool> units;      // by unit: track * 20 + (sector - 1) * 4 + offset / 256
  int count = 0;                // of units that differ
  std::vector<FileNote> files;  // in slot order
};

struct MapImage {
  int index = 0;
  std::string name;       // the header's bytes
  std::string name_utf8;  // the name decoded, for JSON and SVG
  int disk_number = 0;
  int last_track = 0;
  std::vector<Tile> tiles;         // as the disk map gives them, in its order
  std::vector<MapSector> sectors;  // tracks 0..last_track, sectors 1..5 of each
  std::vector<MapFile> files;      // every used slot, in slot order
  FreeSpace free;                  // what --relocate may use
  /// Read only to be compared (view/map_compare.h): 256 bytes a unit, in the order of the
  /// units, and how many of each the disk has.
  std::vector<std::uint8_t> unit_bytes;
  std::vector<std::uint16_t> unit_present;
  Comparison against;

  const MapSector& sector(int track, int r) const {
    return sectors[static_cast<std::size_t>(track) * kSectorsPerTrack + (r - kFirstDataSector)];
  }
  /// The file of used slot `slot`, or null.
  const MapFile* file(int slot) const;
};

/// The maps of the disks of the game of one D88 file.
struct MapDocument {
  std::string file;   // the D88 file as the command line named it ("-": standard input)
  std::string shown;  // as the text names it: a path, or "standard input"
  /// The D88 file compared with, as the command line and the text name it; empty: none.
  std::string against_file;
  std::string against_shown;
  std::vector<MapImage> images;
};

/// The word for the catalogue among the owners of `tile`, a tile of `image`: "catalogue"
/// for the disk's own, "catalogue of image 1" for another disk's read from its bytes.
std::string catalogue_word(const MapImage& image, const Tile& tile);

/// The map of `disk`, image `info` of its D88 file, whose owners `map` gives.
MapImage map_image(const ImageInfo& info, const GameDisk& disk, const DiskMap& map,
                   std::string name_utf8);

/// One 256-byte unit of a sector: a cell of the terminal map, a shape of the SVG one.
struct Unit {
  int track = 0;
  int sector = 0;
  int offset = 0;          // into the sector's data: 0, 256, 512 or 768
  std::vector<Tile> runs;  // the tiles over its bytes, cut to it, in order
  /// The owner its cell shows where several share it: what most needs seeing first, an
  /// overlap, then missing data, a file, the catalogue, data, and last free space.
  Owner shown = Owner::kFree;
  int slot = -1;  // shown is kFile: whose
};

/// Every unit of `image`, in the order of its tiles: track by track, sectors 1..5.
std::vector<Unit> units_of(const MapImage& image);

}  // namespace talvenrode::view

#endif  // VIEW_MAP_MODEL_H
