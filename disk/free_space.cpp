/*
 * Turns the free units of a mapped disk into runs that a file could occupy, and sums them up.
 * placeable_runs sets two flags per unit, whether it may be taken and whether a file may begin
 * there. first_fit, longest and free_space then step through the disk with next_run, each
 * continuing from the end of the run before.
 */
#include "disk/free_space.h"

#include "disk/game_disk.h"

namespace talvenrode {

constexpr int kUnitsPerTrack = FreeRuns::kUnitsPerTrack;

std::pair<int, int> FreeRuns::next_run(int from) const {
  const int count = units();
  int first = from;
  while (first < count &&
         !(usable_[static_cast<std::size_t>(first)] && starts_[static_cast<std::size_t>(first)])) {
    ++first;
  }
  // Only the first unit must be a start; the run then goes on over usable units, even across
  // tracks. With no start left, both values equal units().
  int end = first;
  while (end < count && usable_[static_cast<std::size_t>(end)]) ++end;
  return {first, end};
}

int FreeRuns::first_fit(int count) const {
  // A later start in the same run leaves it shorter: the next try is past its end.
  for (int from = 0; from < units();) {
    const auto [first, end] = next_run(from);
    if (first >= units()) break;
    if (end - first >= count) return first;
    from = end;
  }
  return -1;
}

std::pair<int, int> FreeRuns::longest() const {
  std::pair<int, int> longest{-1, 0};
  for (int from = 0; from < units();) {
    const auto [first, end] = next_run(from);
    if (first >= units()) break;
    // The strict comparison keeps the earliest of equally long runs.
    if (end - first > longest.second) longest = {first, end - first};
    from = end;
  }
  return longest;
}

FreeRuns placeable_runs(const GameDisk& disk, const DiskMap& map) {
  const std::vector<bool> free = free_units(map);
  const std::size_t units = static_cast<std::size_t>(kPlacementTracks) * kUnitsPerTrack;
  std::vector<bool> usable(units, false);
  std::vector<bool> starts(units, false);
  for (int t = 0; t < kPlacementTracks; ++t) {
    bool whole_before = true;  // every sector of the track before this one is whole
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      const bool placeable = sector.clean() && sector.inside_image();
      for (int k = 0; k < kUnitsPerSector; ++k) {
        const auto unit = static_cast<std::size_t>(t * kUnitsPerTrack +
                                                   (r - kFirstDataSector) * kUnitsPerSector + k);
        // If sector 2 is the first that is not whole, units 0 to 7 of the track can still be
        // starts, but 8 to 19 cannot.
        starts[unit] = whole_before;
        usable[unit] = placeable && unit < free.size() && free[unit];
      }
      whole_before = whole_before && sector.whole();
    }
  }
  return FreeRuns(std::move(usable), std::move(starts));
}

FreeSpace free_space(const FreeRuns& runs) {
  FreeSpace space;
  // A usable unit before the first start of its run is one no file can reach.
  for (int from = 0; from < runs.units();) {
    const auto [first, end] = runs.next_run(from);
    if (first >= runs.units()) break;
    space.bytes += std::int64_t{end - first} * kUnit;
    from = end;
  }
  const auto [first, length] = runs.longest();
  // With no run found, the defaults stay: length 0, track -1. Otherwise unit 45, for example,
  // gives track 2, offset 1280.
  if (first >= 0) {
    space.longest = length * kUnit;
    space.longest_track = FreeRuns::track_of_unit(first);
    space.longest_offset = FreeRuns::offset_of_unit(first);
  }
  return space;
}

}  // namespace talvenrode
