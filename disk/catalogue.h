#ifndef DISK_CATALOGUE_H
#define DISK_CATALOGUE_H

/// The TALVENRODE catalogue
/// ========================
///
/// The catalogue is the data of track index 79 (see disk/geometry.h):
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

#include <array>
#include <cstdint>
#include <string>

#include "disk/geometry.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

inline constexpr int kCatalogueTrack = 79;
inline constexpr int kSlotCount = 512;
inline constexpr int kEntrySize = 4;

/// Where the catalogue lies on the disk's line of data: the whole of its track.
inline constexpr Position kCatalogueBegin = Position{kCatalogueTrack} * kTrackDataSize;
inline constexpr Position kCatalogueEnd = kCatalogueBegin + kTrackDataSize;

struct CatalogueEntry {
  int start_track;
  int start_offset;  // in bytes
  int size;          // 0: the slot is empty

  /// Where the file starts on the disk's line of data.
  Position begin() const { return position_of(start_track, start_offset); }
  Position end() const { return begin() + size; }
};

/// The entry whose kEntrySize bytes are at `bytes`.
CatalogueEntry decode_entry(const std::uint8_t* bytes);
/// The kEntrySize bytes the catalogue holds for `entry`, whose start offset is a whole
/// number of 256-byte units and whose size fits 16 bits.
std::array<std::uint8_t, kEntrySize> encode_entry(const CatalogueEntry& entry);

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

/// Offset in the catalogue block of the first byte of slot `slot`'s entry.
int entry_offset(int slot);

/// Offset in the catalogue block of the first byte of slot `slot`'s size field.
int size_field_offset(int slot);

/// Offset in the catalogue block of the disk number.
int disk_number_offset();

}  // namespace talvenrode

#endif  // DISK_CATALOGUE_H
