#ifndef D88_SECTOR_ID_H
#define D88_SECTOR_ID_H

#include <cstdint>

namespace d88 {

/// A sector ID: cylinder, head, record (sector) number and size code, as a record header
/// carries them. Values outside 0..255 match no record.
struct SectorId {
  int c = 0, h = 0, r = 0, n = 0;

  bool is_bytes() const { return ((c | h | r | n) & ~0xFF) == 0; }
  /// The four ID bytes as one key, C in the lowest byte; for IDs that are bytes.
  std::uint32_t key() const {
    return static_cast<std::uint32_t>(c) | static_cast<std::uint32_t>(h) << 8 |
           static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(n) << 24;
  }
};

/// The sector numbers between which a multi-sector read steps: after `last` it goes on
/// with `first` on the next track index.
struct SectorRange {
  int first = 1;
  int last = 16;
};

}  // namespace d88

#endif  // D88_SECTOR_ID_H
