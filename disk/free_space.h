#ifndef DISK_FREE_SPACE_H
#define DISK_FREE_SPACE_H

/// Free space as a file placed anew (insert --relocate, --add) may take it: the one rule of
/// which units a file may be put in and begin at, that the placement narrows further (no
/// reserved track, nothing another disk reads) and list and the map count in figures.

#include <cstdint>
#include <utility>
#include <vector>

#include "disk/catalogue.h"
#include "disk/disk_map.h"

namespace talvenrode {

/// The tracks a file may be placed on: those before the catalogue's.
inline constexpr int kPlacementTracks = kCatalogueTrack;

/// The runs of 256-byte units of one disk that files may be placed in, as files take them:
/// units counted from track 0 on, 20 a track, of tracks 0..78.
class FreeRuns {
 public:
  static constexpr int kUnitsPerTrack = kTrackDataSize / kUnit;
  static int track_of_unit(int unit) { return unit / kUnitsPerTrack; }
  static int offset_of_unit(int unit) { return unit % kUnitsPerTrack * kUnit; }

  /// `usable`: for every unit, whether a file may take it; `starts`: whether a file may
  /// begin at it (a read reaches it through whole sectors).
  FreeRuns(std::vector<bool> usable, std::vector<bool> starts)
      : usable_(std::move(usable)), starts_(std::move(starts)) {}

  /// The first unit of the first run of `count` usable units from a start, or -1.
  int first_fit(int count) const;
  /// The first of the longest runs from a start: its first unit, or -1, and its length.
  std::pair<int, int> longest() const;
  void take(int unit) { usable_[static_cast<std::size_t>(unit)] = false; }
  bool usable(int unit) const { return usable_[static_cast<std::size_t>(unit)]; }
  bool starts(int unit) const { return starts_[static_cast<std::size_t>(unit)]; }
  int units() const { return static_cast<int>(usable_.size()); }
  /// The run that begins at the first start from `from` on: its first unit (or units()
  /// when none is left) and its end.
  std::pair<int, int> next_run(int from) const;

 private:
  std::vector<bool> usable_;
  std::vector<bool> starts_;
};

/// The runs of `disk`, mapped as `map`, before any file is placed: every unit of tracks
/// 0..78 that is free whole (free_units), in a sector that is there inside its image and
/// whose status and deleted mark are 0; a file may begin at such a unit when every sector
/// of its track before it is whole, as a read takes them all.
FreeRuns placeable_runs(const GameDisk& disk, const DiskMap& map);

/// What --relocate finds free on a disk, before any file is placed, in figures.
struct FreeSpace {
  std::int64_t bytes = 0;  // of every unit a file placed could take: in a run, from a start
  int longest = 0;         // the bytes of the longest run a file could be placed in; 0: none
  int longest_track = -1;  // where that run begins: its track and offset into the track
  int longest_offset = 0;
};

FreeSpace free_space(const FreeRuns& runs);

}  // namespace talvenrode

#endif  // DISK_FREE_SPACE_H
