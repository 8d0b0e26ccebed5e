// The placement: files that do not go where a slot's file lies (moved, when relocating,
// and new, when adding) are put into runs of free units, once every file written where it
// lies has taken its bytes, and their entries say where.

#include <algorithm>

#include "disk/catalogue.h"
#include "disk/disk_map.h"
#include "disk/layout.h"
#include "insert/planner.h"

namespace talvenrode {
namespace {

// Puts files into free 256-byte units of a disk image and queues the writes that put them there.
// New files are gathered per image first and joined with those to be moved; a free-unit table is
// then built from the disk as it was, less what earlier writes have touched, and each file takes
// the first run long enough for it. Trial placements on throwaway tables tell a refusal where a
// file could have gone. The shared record of writes ties the steps together, so files written in
// place must be recorded before anything is placed, and lists of files must stay in slot order.
constexpr int kUnitsPerTrack = FreeRuns::kUnitsPerTrack;

}  // namespace

// ---- The files to place -----------------------------------------------------------------

void Placer::find_new_slots(const std::vector<ImageInfo>& games,
                            const std::vector<std::pair<int, int>>& empty_slots) {
  LayoutCheck& layout = planning_.plan.layout;
  // The numbers found are indexes into empty_slots, so the caller has to pass the very list they
  // were counted in. Each entry is an image index and a slot.
  for (const std::size_t found : layout.optional_found) new_files_.insert(empty_slots[found]);
  // A name of a slot past the catalogue's last is no stray when adding: it asks for a slot
  // that cannot be, and is refused.
  std::vector<NotRead>& not_read = layout.not_read;
  const auto past = [&](const NotRead& file) {
    if (file.why != NotRead::Why::kNoSuchSlot) return false;
    const bool flat = planning_.options.layout == Layout::kFlat;
    for (const ImageInfo& image : games) {
      const std::string directory = flat ? "" : image_directory_name(image.index) + "/";
      // In the flat layout the directory is empty and each path passes this test, which leaves the
      // disk number in the name to tell the images apart.
      if (file.path.compare(0, directory.size(), directory) != 0) continue;
      const int slot = slot_of_output_name(file.path.substr(directory.size()), image.disk_number);
      if (slot < kSlotCount) continue;
      Refusal refusal;
      refusal.kind = RefusalKind::kNoSuchSlot;
      refusal.path = file.path;
      refusal.image = image.index;
      refusal.figures = EmptySlot{slot, 0, 0};
      // std::remove_if applies the predicate exactly once to each element, so this side effect
      // yields one refusal per name. The refusals wait here until place_files reaches their image.
      past_the_catalogue_.push_back(std::move(refusal));
      return true;
    }
    return false;
  };
  not_read.erase(std::remove_if(not_read.begin(), not_read.end(), past), not_read.end());
}

void Placer::read_new_files(std::size_t index, std::vector<ToPlace>& to_place) {
  const int image = planning_.images[index].index();
  // The pairs are ordered by image, then slot, so this walks one image's files in ascending slot
  // order, which the merge in refuse_saying_where relies on.
  for (auto it = new_files_.lower_bound({image, 0}); it != new_files_.end() && it->first == image;
       ++it) {
    read_new_file(index, it->second, to_place);
  }
}

void Placer::read_new_file(std::size_t index, int slot, std::vector<ToPlace>& to_place) {
  const PlannedImage& image = planning_.images[index];
  const std::string path = planning_.path_of(index, slot);
  planning_.edits.read(path, edited_);
  if (edited_.status == EditedFile::Status::kAbsent) return;  // gone since it was listed
  if (edited_.status == EditedFile::Status::kFailed) {
    planning_.plan.failures.push_back({path, edited_.error, edited_.kind, edited_.written});
    return;
  }
  Refusal file;
  file.path = path;
  file.image = image.index();
  file.size = edited_.size;
  if (!planning_.check_size(file)) return;
  // An empty slot's place bytes may still mean something to the game.
  const CatalogueEntry entry = image.before.catalogue().entry(slot);
  // Either field being nonzero is enough to refuse the slot: track 0 with offset 256 is not blank.
  if (entry.start_track != 0 || entry.start_offset != 0) {
    file.kind = RefusalKind::kEntryNotBlank;
    file.figures = EmptySlot{slot, entry.start_track, entry.start_offset};
    planning_.refuse(file);
    return;
  }
  // The buffer is reused from file to file; clearing it after the move puts it back into a known,
  // empty state.
  to_place.push_back({slot, std::move(edited_.bytes)});
  edited_.bytes.clear();
}

// ---- Placing them -----------------------------------------------------------------------

void Placer::place_files(std::size_t index, std::vector<ToPlace>& to_place,
                         const std::vector<WouldPlace>& would_place) {
  // The refused files come first because their trial has to see the free units as they are before
  // place_all takes any for the files to place.
  if (!would_place.empty()) refuse_saying_where(index, to_place, would_place);
  if (!to_place.empty()) {
    place_all(index, to_place);
  }
  const int image = planning_.images[index].index();
  for (const Refusal& refusal : past_the_catalogue_) {
    if (refusal.image == image) planning_.refuse(refusal);
  }
}

void Placer::place_all(std::size_t index, const std::vector<ToPlace>& to_place) {
  // Where each would go without the reserved tracks, for a refusal to say so.
  std::vector<WayOut> unreserved;
  // This trial has to run before the first real placement, whose writes would use up units. Its
  // results match to_place by index; the list is empty if nothing is reserved or the free runs
  // could not be made.
  if (planning_.options.reserved.any()) {
    std::vector<std::pair<int, int>> files;
    for (const ToPlace& file : to_place) {
      files.emplace_back(file.slot, static_cast<int>(file.bytes.size()));
    }
    unreserved = try_placing(index, files, false);
  }
  // A trial may already have recorded an input error, in which case nothing is placed.
  if (planning_.plan.input_error != 0 || !make_free_runs(index, true, placeable_)) return;
  for (std::size_t i = 0; i < to_place.size(); ++i) {
    place_file(index, to_place[i], i < unreserved.size() ? &unreserved[i] : nullptr);
  }
  placeable_ = PlaceableUnits();
}

void Placer::refuse_saying_where(std::size_t index, const std::vector<ToPlace>& to_place,
                                 const std::vector<WouldPlace>& would_place) {
  // In the order the placement would take them with --relocate: the files to add among
  // them, by slot.
  std::vector<std::pair<int, int>> files;
  std::vector<int> refused;  // of each of `files`: its index in would_place, or -1
  std::size_t next = 0;
  for (const ToPlace& file : to_place) {
    // Merges two lists that are both in slot order. With slots 2 and 7 refused and slot 4 to
    // place, files holds 2, 4, 7 and refused holds 0, -1, 1.
    for (; next < would_place.size() && would_place[next].slot < file.slot; ++next) {
      files.emplace_back(would_place[next].slot, static_cast<int>(would_place[next].refusal.size));
      refused.push_back(static_cast<int>(next));
    }
    files.emplace_back(file.slot, static_cast<int>(file.bytes.size()));
    refused.push_back(-1);
  }
  for (; next < would_place.size(); ++next) {
    files.emplace_back(would_place[next].slot, static_cast<int>(would_place[next].refusal.size));
    refused.push_back(static_cast<int>(next));
  }
  const std::vector<WayOut> reserved = try_placing(index, files, true);
  std::vector<WayOut> unreserved;
  const auto no_run = [](const WayOut& way) { return way.kind == WayOut::Kind::kNoRun; };
  // The second trial is worth its cost only if tracks are reserved and some file found no run;
  // otherwise dropping the reserve could change no answer.
  if (planning_.options.reserved.any() && std::any_of(reserved.begin(), reserved.end(), no_run)) {
    unreserved = try_placing(index, files, false);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (refused[i] < 0) continue;
    Refusal refusal = would_place[static_cast<std::size_t>(refused[i])].refusal;
    if (i < reserved.size()) refusal.way_out = reserved[i];
    // Dropping the reserve is offered only to a file that has no run with it and gets one without
    // it.
    if (i < unreserved.size() && no_run(refusal.way_out) &&
        unreserved[i].kind == WayOut::Kind::kRelocate) {
      refusal.way_out = unreserved[i];
      refusal.way_out.kind = WayOut::Kind::kDropReserve;
    }
    planning_.refuse(refusal);
  }
}

std::vector<WayOut> Placer::try_placing(std::size_t index,
                                        const std::vector<std::pair<int, int>>& files,
                                        bool reserve) {
  PlaceableUnits units;
  if (!make_free_runs(index, reserve, units)) return {};
  const GameDisk& disk = planning_.images[index].before;
  std::vector<WayOut> ways;
  std::vector<Span> pieces;
  for (const auto& [slot, size] : files) {
    WayOut way;
    // Rounds up to whole units: 256 bytes need one unit, 257 need two.
    const int first = units.runs->first_fit((size + kUnit - 1) / kUnit);
    if (first < 0) {
      const auto [longest, length] = units.runs->longest();
      way.kind = WayOut::Kind::kNoRun;
      way.largest = length * kUnit;
      way.largest_track = longest < 0 ? -1 : FreeRuns::track_of_unit(longest);
      way.largest_offset = longest < 0 ? 0 : FreeRuns::offset_of_unit(longest);
      ways.push_back(way);
      // A file without a run takes no units, so a smaller one after it may still find a place. It
      // still gets its entry, which keeps the result parallel to files.
      continue;
    }
    way.track = FreeRuns::track_of_unit(first);
    way.offset = FreeRuns::offset_of_unit(first);
    const RunCheck run = disk.check_write(way.track, position_of(way.track, way.offset), size);
    if (run.ok()) {
      way.kind = WayOut::Kind::kRelocate;
      pieces.clear();
      for (const Piece& piece : run.pieces) pieces.push_back({piece.file_offset, piece.length});
      // Later files in the trial must not be offered the same units, just as in a real placement.
      take_units(units, pieces);
    }
    ways.push_back(way);
  }
  return ways;
}

bool Placer::make_free_runs(std::size_t index, bool reserve, PlaceableUnits& units) {
  const GameDisk& disk = planning_.images[index].before;
  // A unit that a write has landed on is no longer what the map says of it; any other
  // holds the bytes it held, whose owner the map gives.
  // The catalogues of the disks modelled with it, which may be read from its bytes: where
  // disks are planned one at a time, none reads another's.
  std::vector<CatalogueBytes> catalogues;
  for (const PlannedImage& other : planning_.images) add_catalogue(other.before, catalogues);
  const DiskMap map(disk, planning_.d88, catalogues);
  if (map.error() != 0) {
    planning_.plan.input_error = map.error();
    return false;
  }
  FreeRuns runs = placeable_runs(disk, map);
  units.offsets.clear();
  for (int t = 0; t < kPlacementTracks; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      for (int k = 0; k < kUnitsPerSector; ++k) {
        // Units are numbered through the whole disk, 20 to a track: track 2, sector 2, k = 1 gives
        // 40 + 4 + 1 = 45.
        const int unit = t * kUnitsPerTrack + (r - kFirstDataSector) * kUnitsPerSector + k;
        if (!runs.usable(unit)) continue;
        const Span span{sector.data_offset() + k * kUnit, kUnit};
        if ((reserve && planning_.options.reserved[static_cast<std::size_t>(t)]) ||
            writes_.data_lands_on(span) || writes_.holds_what_others_read(span)) {
          // Taking the unit also breaks the run around it, so no file can be laid across a
          // reserved or written place.
          runs.take(unit);
          continue;
        }
        units.offsets.emplace_back(span.offset, unit);
      }
    }
  }
  // take_units searches this list by binary search, and the order of tracks need not be the order
  // of their data in the image file.
  std::sort(units.offsets.begin(), units.offsets.end());
  units.runs = std::make_unique<FreeRuns>(std::move(runs));
  return true;
}

void Placer::take_units(PlaceableUnits& units, const std::vector<Span>& pieces) {
  // By the bytes, not the place: tracks that share their records share their units.
  for (const Span& piece : pieces) {
    // Starts at the first unit that can overlap the piece. For a piece at 1000 the search begins
    // at 745, since a unit starting at 744 ends just before 1000. Unit number 0 in the key keeps
    // all units that share an offset.
    auto it = std::lower_bound(units.offsets.begin(), units.offsets.end(),
                               std::make_pair(piece.offset - kUnit + 1, 0));
    for (; it != units.offsets.end() && it->first < piece.end(); ++it) {
      units.runs->take(it->second);
    }
  }
}

void Placer::place_file(std::size_t index, const ToPlace& file, const WayOut* unreserved) {
  const PlannedImage& image = planning_.images[index];
  const SlotModel* slot = image.before.slot(file.slot);
  const int size = static_cast<int>(file.bytes.size());
  Refusal refused;
  refused.path = planning_.path_of(index, file.slot);
  refused.image = image.index();
  refused.size = file.bytes.size();

  const int units = (size + kUnit - 1) / kUnit;
  const int first = placeable_.runs->first_fit(units);
  if (first < 0) {
    const auto [longest, length] = placeable_.runs->longest();
    refused.kind = RefusalKind::kNoFreeRun;
    // Turns a unit number into a place: unit 45 is track 2, offset 5 * 256 = 1280. A negative
    // number means there is no free run at all, given as track -1.
    refused.figures = FreeRunFigures{
        units, length * kUnit, longest < 0 ? -1 : longest / kUnitsPerTrack,
        longest < 0 ? 0 : longest % kUnitsPerTrack * kUnit, planning_.options.reserved.any()};
    if (unreserved != nullptr && unreserved->kind == WayOut::Kind::kRelocate) {
      refused.way_out = *unreserved;
      refused.way_out.kind = WayOut::Kind::kDropReserve;
    }
    planning_.refuse(refused);
    return;
  }
  const int track = first / kUnitsPerTrack;
  const int offset = first % kUnitsPerTrack * kUnit;
  // The runs were chosen to pass this; it is the one check every write passes.
  const RunCheck run = image.before.check_write(track, position_of(track, offset), size);
  if (!run.ok()) {
    planning_.refuse(sector_refusal(refused, run));
    return;
  }
  Write write{};
  Refusal refusal;
  // The whole entry is rewritten, as track and offset change along with the size. This comes
  // before any units are taken, so a refused file uses up no space.
  if (!entry_field_of(image, file.slot, kEntrySize, refused, write, refusal)) {
    planning_.refuse(refusal);
    return;
  }
  std::vector<Span>& pieces = pieces_;
  pieces.clear();
  for (const Piece& piece : run.pieces) pieces.push_back({piece.file_offset, piece.length});

  FileChange change{image.index(), image.before.disk_number(), file.slot,
                    slot != nullptr ? slot->entry.size : 0, size};
  change.placement = slot != nullptr ? Placement::kMoved : Placement::kAdded;
  change.track = static_cast<std::uint8_t>(track);
  change.offset = static_cast<std::uint16_t>(offset);
  if (slot != nullptr) {
    change.old_track = static_cast<std::uint8_t>(slot->entry.start_track);
    change.old_offset = static_cast<std::uint16_t>(slot->entry.start_offset);
    Write unused{};
    std::vector<Span> unused_pieces;
    // Asked only to fill the flag: the file is moved whatever the answer, and the refusal, write
    // and pieces this call may fill in are dropped.
    change.could_grow =
        !planning_.options.grow &&
        in_place_.fits_in_place(index, *slot, refused, true, refusal, unused, unused_pieces);
  }
  // Both records are needed: the table keeps the next file of this loop off these units, while
  // writes_ is what a table built later is checked against.
  take_units(placeable_, pieces);
  writes_.add(index, change, std::move(write), pieces, file.bytes.data());
}

}  // namespace talvenrode
