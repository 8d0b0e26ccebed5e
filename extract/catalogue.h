#ifndef EXTRACT_CATALOGUE_H
#define EXTRACT_CATALOGUE_H

/// The TALVENRODE catalogue
/// ========================
///
/// Every data track of a game disk holds sectors R = 1..5 of 1024 bytes (N = 3), so a
/// track carries 5120 bytes. The catalogue is the data of track index 79:
///
///   0x0000  2816  not interpreted
///   0x0B00  2048  entry table: 512 entries of 4 bytes; an entry's position is its slot
///   0x1300    15  disk label "TALVENRODE DISK", no terminator
///   0x130F     1  disk number, counted from 1
///   0x1310   240  not interpreted
///
/// Entry: start track index (1 byte), start offset in units of 256 bytes into that
/// track's data (1 byte), size in bytes (2 bytes, little-endian; 0 marks an empty slot).
/// A file runs on from its start track into the following track indexes.

#include <cstdint>
#include <string>

#include "d88/sector_id.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

inline constexpr int kFirstDataSector = 1;
inline constexpr int kLastDataSector = 5;
inline constexpr int kDataSizeCode = 3;
inline constexpr int kTrackDataSize = 5120;
inline constexpr int kCatalogueTrack = 79;
inline constexpr int kSlotCount = 512;
/// The sectors every read of the game's data steps through on each track.
inline constexpr d88::SectorRange kDataSectors{kFirstDataSector, kLastDataSector};

/// The first data sector of track index `track`: the game's disks keep cylinder
/// track >> 1 on head track & 1.
d88::SectorId first_data_sector(int track);

struct CatalogueEntry {
  int start_track;
  int start_offset;  // in bytes
  int size;          // 0: the slot is empty
};

/// One disk's catalogue block, read whole from the catalogue track.
class Catalogue {
 public:
  std::uint8_t* data() { return bytes_; }
  const std::uint8_t* data() const { return bytes_; }

  bool has_game_label() const;
  int disk_number() const;
  CatalogueEntry entry(int slot) const;

 private:
  std::uint8_t bytes_[kTrackDataSize] = {};
};

/// Whether an image is a disk of the game, and if not, why.
enum class DiskCheck { kGameDisk, kCatalogueUnreadable, kLabelDiffers };

/// Reads the catalogue of the current image of `d88` into `catalogue`, and tells whether
/// it is a disk of the game.
DiskCheck read_catalogue(d88::D88File& d88, Catalogue& catalogue);

/// Offset in the catalogue block of the first byte of slot `slot`'s size field.
int size_field_offset(int slot);

/// "FILE" + (disk number - 1) in decimal + the slot as three uppercase hex digits.
std::string output_name(int disk_number, int slot);

/// The output directory of image `index` (counted from 0): three decimal digits, "000".
std::string image_directory_name(int index);

}  // namespace talvenrode

#endif  // EXTRACT_CATALOGUE_H
