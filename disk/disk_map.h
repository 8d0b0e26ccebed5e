#ifndef DISK_DISK_MAP_H
#define DISK_DISK_MAP_H

#include <cstdint>
#include <vector>

#include "disk/game_disk.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

/// Whose a byte of a disk's data is. Every byte the game reads has exactly one.
enum class Owner {
  kFile,       // one used slot's extent (what its entry claims) covers it
  kCatalogue,  // a catalogue is read from it (the disk's own, or another's), and no file covers it
  kOverlap,    // two or more of the above
  kMissing,    // the disk has no data there: no such sector, or its data is shorter
  kFree,       // nothing covers it, and the uncovered bytes of its unit are all one filler
  kData,       // nothing covers it, but it holds something else (boot code, a save area...)
};

/// The word the map's readers use for `owner`: "file", "catalogue", "overlap", "missing",
/// "free" or "data".
const char* owner_name(Owner owner);

/// The bytes formatting leaves in a sector, which is how free space is told from data:
/// 0x00, 0xE5 or 0xFF, the whole of a unit's uncovered bytes the same one.
bool is_filler(std::uint8_t byte);

/// A run of bytes of one data sector with one owner.
struct Tile {
  int track = 0;
  int sector = 0;  // 1..5
  int offset = 0;  // into the sector's data
  int length = 0;
  Owner owner = Owner::kFree;
  /// kFile: its slot; kOverlap: every slot that claims the bytes, in slot order.
  std::vector<int> slots;
  bool catalogue = false;  // kOverlap: a catalogue is one of the owners
  /// kCatalogue, and kOverlap with a catalogue among the owners: the image whose catalogue
  /// is read from the bytes (where several are read from the same bytes, the disk's own,
  /// or else the first).
  int catalogue_of = -1;

  Position position() const {
    return position_of(track, (sector - kFirstDataSector) * kSectorSize + offset);
  }
};

/// Bytes of the D88 file that a disk's catalogue is read from: one of its sectors, as far
/// as a read takes it.
struct CatalogueBytes {
  int image = -1;
  std::int64_t file_offset = 0;
  int length = 0;
};

/// Where the catalogue of every disk of the game `d88` holds lies, in image order. Returns
/// 0, or the reason a read of the D88 file failed.
int find_catalogues(d88::D88File& d88, std::vector<CatalogueBytes>& catalogues);

/// Where the catalogue of `disk` lies, appended to `catalogues`.
void add_catalogue(const GameDisk& disk, std::vector<CatalogueBytes>& catalogues);

/// The owner of every byte of a disk's data, from track 0 through the last track that any
/// used slot's extent reaches (at least the catalogue track, at most the last track
/// index), as one list of tiles in the order the game reads the data: track by track,
/// sectors 1..5, each sector's bytes from its start. Free space is derived, never kept:
/// what no entry claims is free or data by the bytes it holds. A catalogue's bytes are its
/// own wherever they lie: on the catalogue track, and also where a track's records lie in
/// another's data, or a disk reads its catalogue from another image's bytes.
class DiskMap {
 public:
  /// Maps `disk`, reading through `d88` the bytes no entry claims, with the bytes of
  /// `catalogues` (those of other disks of the file; the disk's own is taken from `disk`
  /// whether listed or not) as catalogues' wherever its sectors hold them. A read error
  /// leaves the map of what was read before; `error()` says so.
  DiskMap(const GameDisk& disk, d88::D88File& d88, const std::vector<CatalogueBytes>& catalogues);

  int last_track() const { return last_track_; }
  const std::vector<Tile>& tiles() const { return tiles_; }
  int error() const { return error_; }

 private:
  void map_sector(const GameDisk& disk, d88::D88File& d88, int track, int r);

  std::vector<CatalogueBytes> catalogues_;  // every catalogue's, by file offset
  void add(const Tile& tile);

  int last_track_ = 0;
  std::vector<Tile> tiles_;
  int error_ = 0;
};

/// Which 256-byte units of the mapped disk are free whole: every one of their bytes is
/// kFree, so that a file may be put there. Unit u holds the Positions [u * 256, u * 256 +
/// 256), from track 0 through the map's last track; a unit shared with a file's tail, or
/// cut short by missing bytes, is not free whole, whatever its other bytes hold.
std::vector<bool> free_units(const DiskMap& map);

}  // namespace talvenrode

#endif  // DISK_DISK_MAP_H
