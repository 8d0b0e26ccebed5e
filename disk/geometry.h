#ifndef DISK_GEOMETRY_H
#define DISK_GEOMETRY_H

/// Where the game keeps its data
/// =============================
///
/// Every track the game reads holds sectors R = 1..5 of 1024 bytes (N = 3), and track
/// index t is cylinder t >> 1 on head t & 1, so a track carries 5120 bytes of data. A read
/// of the game's data starts at sector 1 of a track and runs on through sectors 1..5 of
/// the following track indexes. So every byte the game reads has one place on a disk's
/// line of data: track * 5120 + the offset into that track's data, its Position. Files
/// start on units of 256 bytes.

#include <cstdint>

#include "d88/d88_file.h"
#include "d88/sector_id.h"

namespace talvenrode {

inline constexpr int kFirstDataSector = 1;
inline constexpr int kLastDataSector = 5;
inline constexpr int kSectorsPerTrack = kLastDataSector - kFirstDataSector + 1;
inline constexpr int kDataSizeCode = 3;
inline constexpr int kSectorSize = 128 << kDataSizeCode;
inline constexpr int kTrackDataSize = kSectorsPerTrack * kSectorSize;
inline constexpr int kUnit = 256;
inline constexpr int kUnitsPerSector = kSectorSize / kUnit;
inline constexpr int kTrackCount = d88::kTrackCount;
/// The sectors every read of the game's data steps through on each track.
inline constexpr d88::SectorRange kDataSectors{kFirstDataSector, kLastDataSector};

/// A byte's place on a disk's line of data: track * 5120 + offset into the track's data.
using Position = std::int64_t;

inline Position position_of(int track, int offset) {
  return Position{track} * kTrackDataSize + offset;
}
inline int track_of(Position position) { return static_cast<int>(position / kTrackDataSize); }
/// The sector (1..5) that holds `position`, and the offset into its data.
inline int sector_of(Position position) {
  return static_cast<int>(position % kTrackDataSize / kSectorSize) + kFirstDataSector;
}
inline int offset_in_sector(Position position) { return static_cast<int>(position % kSectorSize); }

/// The ID of sector `r` of track index `track`: the game's disks keep cylinder track >> 1
/// on head track & 1.
inline d88::SectorId data_sector(int track, int r) {
  return d88::SectorId{track >> 1, track & 1, r, kDataSizeCode};
}
inline d88::SectorId first_data_sector(int track) { return data_sector(track, kFirstDataSector); }

/// `size` rounded up to whole 256-byte units.
inline int whole_units(int size) { return (size + kUnit - 1) / kUnit * kUnit; }

}  // namespace talvenrode

#endif  // DISK_GEOMETRY_H
