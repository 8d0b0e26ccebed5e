/*
 * Works out how one disk image's map differs from an older one, by unit and by file. The bytes of
 * both images must first be loaded by read_unit_bytes, which lays them out flat, indexed by track,
 * sector and unit. compare_images then matches units by that index, marks those whose bytes or
 * owners differ, and notes which files own the differing bytes. Those notes, together with the
 * catalogue entries, decide how each file is classed. The result is stored in the newer image's
 * `against`.
 */
#include "view/map_compare.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "d88/d88_file.h"
#include "disk/game_disk.h"

namespace talvenrode::view {
namespace {

constexpr int kUnitsPerTrack = kSectorsPerTrack * kUnitsPerSector;

// Numbers units from the start of the disk, in the order read_unit_bytes stores them. With 20
// units a track, 4 a sector and sectors counted from 1, track 2, sector 3, offset 512 gives 2 * 20
// + 2 * 4 + 2 = 50.
int unit_index(const Unit& unit) {
  return unit.track * kUnitsPerTrack + (unit.sector - kFirstDataSector) * kUnitsPerSector +
         unit.offset / kUnit;
}

// Runs are compared pairwise by position, so a boundary that shifts or a run that splits counts as
// a difference even where the bytes agree.
bool same_runs(const Unit& a, const Unit& b) {
  if (a.runs.size() != b.runs.size()) return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    const Tile& x = a.runs[i];
    const Tile& y = b.runs[i];
    if (x.offset != y.offset || x.length != y.length || x.owner != y.owner || x.slots != y.slots ||
        x.catalogue != y.catalogue) {
      return false;
    }
  }
  return true;
}

/// Whether the bytes [from, from + length) of unit `unit` are the same on both, as far as
/// either disk has them.
bool same_bytes(const MapImage& a, const MapImage& b, int unit, int from = 0, int length = kUnit) {
  const auto at = static_cast<std::size_t>(unit);
  // A unit past the last track of either disk has nothing to be compared with, and counts as
  // different.
  if (at >= a.unit_present.size() || at >= b.unit_present.size()) return false;
  const int end = from + length;
  // Clamping turns the count of bytes present into the end of the part of the range that can be
  // read. With 100 bytes present, the range from 64 to 192 ends at 100 and 36 bytes are compared;
  // with 40 present it ends at 64 and none are. Differing ends already mean a difference, and are
  // tested first so that memcmp covers bytes both disks have.
  const int has_a = std::clamp<int>(a.unit_present[at], from, end);
  const int has_b = std::clamp<int>(b.unit_present[at], from, end);
  return has_a == has_b &&
         std::memcmp(a.unit_bytes.data() + at * kUnit + static_cast<std::size_t>(from),
                     b.unit_bytes.data() + at * kUnit + static_cast<std::size_t>(from),
                     static_cast<std::size_t>(has_a - from)) == 0;
}

// The size is left out on purpose of this test: a file that grew where it stands has changed, not
// moved.
bool same_place(const CatalogueEntry& a, const CatalogueEntry& b) {
  return a.start_track == b.start_track && a.start_offset == b.start_offset;
}

}  // namespace

int read_unit_bytes(const GameDisk& disk, d88::D88File& d88, MapImage& image) {
  const std::size_t units = static_cast<std::size_t>(image.last_track + 1) * kUnitsPerTrack;
  // Bytes that cannot be read stay zero; `unit_present` is what tells them from zeros really on
  // the disk.
  image.unit_bytes.assign(units * kUnit, 0);
  image.unit_present.assign(units, 0);
  for (int t = 0; t <= image.last_track; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      const int readable = sector.readable();
      const std::size_t first =
          static_cast<std::size_t>(t * kUnitsPerTrack + (r - kFirstDataSector) * kUnitsPerSector);
      if (readable > 0 &&
          d88.read_bytes(sector.data_offset(), image.unit_bytes.data() + first * kUnit,
                         static_cast<std::size_t>(readable)) < static_cast<std::size_t>(readable)) {
        // A short read may leave no error number behind, and returning 0 would pass for success,
        // hence EIO.
        return d88.error() != 0 ? d88.error() : EIO;
      }
      // Shares the sector's readable bytes out among its units: 600 of them give 256, 256, 88 and
      // 0.
      for (int k = 0; k < kUnitsPerSector; ++k) {
        image.unit_present[first + static_cast<std::size_t>(k)] =
            static_cast<std::uint16_t>(std::clamp(readable - k * kUnit, 0, kUnit));
      }
    }
  }
  return 0;
}

void compare_images(MapImage& now, const MapImage* before) {
  Comparison& against = now.against;
  against = Comparison();
  against.made = true;
  const std::vector<Unit> units = units_of(now);
  // Units start out as differing and are cleared only when found to match, so with no older image
  // they all stay marked.
  against.units.assign(static_cast<std::size_t>(now.last_track + 1) * kUnitsPerTrack, true);
  std::vector<bool> file_bytes_differ(kSlotCount, false);
  if (before != nullptr) {
    std::vector<const Unit*> old_units(
        static_cast<std::size_t>(before->last_track + 1) * kUnitsPerTrack, nullptr);
    // `old_units` points into this vector, which therefore has to outlive the loop below.
    const std::vector<Unit> was = units_of(*before);
    for (const Unit& unit : was) old_units[static_cast<std::size_t>(unit_index(unit))] = &unit;
    for (const Unit& unit : units) {
      const auto at = static_cast<std::size_t>(unit_index(unit));
      const Unit* old = at < old_units.size() ? old_units[at] : nullptr;
      const bool bytes = old != nullptr && same_bytes(now, *before, static_cast<int>(at));
      // The same bytes under another owner still mark the unit, though they do not mark a file as
      // changed.
      against.units[at] = !(old != nullptr && bytes && same_runs(unit, *old));
      if (bytes) continue;
      // Several files can share a unit, so each run is compared by itself and only the owners of
      // runs that differ are marked. The subtraction turns the run's offset into one within the
      // unit.
      for (const Tile& run : unit.runs) {
        if (old != nullptr &&
            same_bytes(now, *before, static_cast<int>(at), run.offset - unit.offset, run.length)) {
          continue;
        }
        for (const int slot : run.slots) file_bytes_differ[static_cast<std::size_t>(slot)] = true;
      }
    }
  }
  against.count = static_cast<int>(std::count(against.units.begin(), against.units.end(), true));

  for (const MapFile& file : now.files) {
    const MapFile* old = before != nullptr ? before->file(file.slot) : nullptr;
    FileNote note{file.slot, file.name, FileChange::kAdded, {}, file.entry};
    if (old != nullptr) {
      note.before = old->entry;
      // Moving outranks changing: a file that has both a new place and new contents is noted as
      // moved, with both entries kept to show its sizes.
      if (!same_place(old->entry, file.entry)) {
        note.change = FileChange::kMoved;
      } else if (old->entry.size != file.entry.size ||
                 file_bytes_differ[static_cast<std::size_t>(file.slot)]) {
        note.change = FileChange::kChanged;
      } else {
        continue;
      }
    }
    against.files.push_back(note);
  }
  if (before == nullptr) return;
  for (const MapFile& old : before->files) {
    if (now.file(old.slot) != nullptr) continue;
    against.files.push_back({old.slot, old.name, FileChange::kRemoved, old.entry, {}});
  }
  // Removed files were appended after the rest; sorting puts them back among the others by slot.
  std::stable_sort(against.files.begin(), against.files.end(),
                   [](const FileNote& a, const FileNote& b) { return a.slot < b.slot; });
}

}  // namespace talvenrode::view
