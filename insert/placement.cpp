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

constexpr int kUnitsPerTrack = kTrackDataSize / kUnit;

}  // namespace

// ---- Runs of free units -----------------------------------------------------------------

std::pair<int, int> FreeRuns::next_run(int from) const {
  const int count = units();
  int first = from;
  while (first < count &&
         !(usable_[static_cast<std::size_t>(first)] && starts_[static_cast<std::size_t>(first)])) {
    ++first;
  }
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
    if (end - first > longest.second) longest = {first, end - first};
    from = end;
  }
  return longest;
}

// ---- The files to place -----------------------------------------------------------------

void Planner::find_new_slots(const std::vector<ImageInfo>& games,
                             const std::vector<std::pair<int, int>>& empty_slots) {
  for (const std::size_t found : plan_.layout.optional_found) new_files_.insert(empty_slots[found]);
  // A name of a slot past the catalogue's last is no stray when adding: it asks for a slot
  // that cannot be, and is refused.
  std::vector<NotRead>& not_read = plan_.layout.not_read;
  const auto past = [&](const NotRead& file) {
    if (file.why != NotRead::Why::kNoSuchSlot) return false;
    const bool flat = options_.layout == Layout::kFlat;
    for (const ImageInfo& image : games) {
      const std::string directory = flat ? "" : image_directory_name(image.index) + "/";
      if (file.path.compare(0, directory.size(), directory) != 0) continue;
      const int slot = slot_of_output_name(file.path.substr(directory.size()), image.disk_number());
      if (slot < kSlotCount) continue;
      Refusal refusal;
      refusal.kind = RefusalKind::kNoSuchSlot;
      refusal.path = file.path;
      refusal.image = image.index;
      refusal.figures = EmptySlot{slot, 0, 0};
      past_the_catalogue_.push_back(std::move(refusal));
      return true;
    }
    return false;
  };
  not_read.erase(std::remove_if(not_read.begin(), not_read.end(), past), not_read.end());
}

void Planner::read_new_file(std::size_t index, int slot, std::vector<ToPlace>& to_place) {
  const PlannedImage& image = images_[index];
  const std::string path = path_of(index, slot);
  edits_.read(path, edited_);
  if (edited_.status == EditedFile::Status::kAbsent) return;  // gone since it was listed
  if (edited_.status == EditedFile::Status::kFailed) {
    plan_.failures.push_back({path, edited_.error, edited_.kind, edited_.written});
    return;
  }
  Refusal file;
  file.path = path;
  file.image = image.index();
  file.size = edited_.size;
  if (!check_size(file)) return;
  // An empty slot's place bytes may still mean something to the game.
  const CatalogueEntry entry = image.before.catalogue().entry(slot);
  if (entry.start_track != 0 || entry.start_offset != 0) {
    file.kind = RefusalKind::kEntryNotBlank;
    file.figures = EmptySlot{slot, entry.start_track, entry.start_offset};
    refuse(file);
    return;
  }
  to_place.push_back({slot, std::move(edited_.bytes)});
  edited_.bytes.clear();
}

// ---- Placing them -----------------------------------------------------------------------

void Planner::place_files(std::size_t index, std::vector<ToPlace>& to_place) {
  if (to_place.empty() || !make_free_runs(index)) return;
  for (const ToPlace& file : to_place) place_file(index, file);
  free_runs_.reset();
  unit_offsets_.clear();
}

// The map gives files their bytes by place, and catalogues theirs wherever they are read
// from; but the records of one track may lie in the data of another's, and the tracks of
// one image in another's, so what other files are read from is looked up here.
bool Planner::holds_what_others_read(Span span) const {
  auto claim = std::lower_bound(
      claims_.begin(), claims_.end(), span.offset - kSectorSize,
      [](const Claim& other, std::int64_t offset) { return other.offset < offset; });
  for (; claim != claims_.end() && claim->offset < span.end(); ++claim) {
    if (claim->offset + claim->length > span.offset) return true;
  }
  return false;
}

bool Planner::make_free_runs(std::size_t index) {
  const GameDisk& disk = images_[index].before;
  // A unit that a write has landed on is no longer what the map says of it; any other
  // holds the bytes it held, whose owner the map gives.
  // The catalogues of the disks modelled with it, which may be read from its bytes: where
  // disks are planned one at a time, none reads another's.
  std::vector<CatalogueBytes> catalogues;
  for (const PlannedImage& other : images_) add_catalogue(other.before, catalogues);
  const DiskMap map(disk, d88_, catalogues);
  if (map.error() != 0) {
    plan_.input_error = map.error();
    return false;
  }
  const std::vector<bool> free = free_units(map);
  const std::size_t units = static_cast<std::size_t>(kPlacementTracks) * kUnitsPerTrack;
  std::vector<bool> usable(units, false);
  std::vector<bool> starts(units, false);
  unit_offsets_.clear();
  for (int t = 0; t < kPlacementTracks; ++t) {
    bool whole_before = true;  // every sector of the track before this one is whole
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      const bool placeable = !options_.reserved[static_cast<std::size_t>(t)] && sector.clean() &&
                             sector.inside_image();
      for (int k = 0; k < kUnitsPerSector && placeable; ++k) {
        const auto unit = static_cast<std::size_t>(t * kUnitsPerTrack +
                                                   (r - kFirstDataSector) * kUnitsPerSector + k);
        const Span span{sector.data_offset() + k * kUnit, kUnit};
        bool landed = false;
        piece_landings_.each_on(span, [&landed](const Landing&) { landed = true; });
        if (!free[unit] || landed || holds_what_others_read(span)) continue;
        usable[unit] = true;
        starts[unit] = whole_before;
        unit_offsets_.emplace_back(span.offset, static_cast<int>(unit));
      }
      whole_before = whole_before && sector.whole();
    }
  }
  std::sort(unit_offsets_.begin(), unit_offsets_.end());
  free_runs_ = std::make_unique<FreeRuns>(std::move(usable), std::move(starts));
  return true;
}

void Planner::take_units(const std::vector<Span>& pieces) {
  // By the bytes, not the place: tracks that share their records share their units.
  for (const Span& piece : pieces) {
    auto it = std::lower_bound(unit_offsets_.begin(), unit_offsets_.end(),
                               std::make_pair(piece.offset - kUnit + 1, 0));
    for (; it != unit_offsets_.end() && it->first < piece.end(); ++it) {
      free_runs_->take(it->second);
    }
  }
}

void Planner::place_file(std::size_t index, const ToPlace& file) {
  const PlannedImage& image = images_[index];
  const SlotModel* slot = image.before.slot(file.slot);
  const int size = static_cast<int>(file.bytes.size());
  Refusal refused;
  refused.path = path_of(index, file.slot);
  refused.image = image.index();
  refused.size = file.bytes.size();

  const int units = (size + kUnit - 1) / kUnit;
  const int first = free_runs_->first_fit(units);
  if (first < 0) {
    const auto [longest, length] = free_runs_->longest();
    refused.kind = RefusalKind::kNoFreeRun;
    refused.figures =
        FreeRunFigures{units, length * kUnit, longest < 0 ? -1 : longest / kUnitsPerTrack,
                       longest < 0 ? 0 : longest % kUnitsPerTrack * kUnit, options_.reserved.any()};
    refuse(refused);
    return;
  }
  const int track = first / kUnitsPerTrack;
  const int offset = first % kUnitsPerTrack * kUnit;
  // The runs were chosen to pass this; it is the one check every write passes.
  const RunCheck run = image.before.check_write(track, position_of(track, offset), size);
  if (!run.ok()) {
    refuse(sector_refusal(refused, run));
    return;
  }
  Write write{};
  Refusal refusal;
  if (!entry_field_of(image, file.slot, kEntrySize, refused, write, refusal)) {
    refuse(refusal);
    return;
  }
  std::vector<Span>& pieces = pieces_at_hand_;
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
    change.could_grow = !options_.grow &&
                        fits_in_place(index, *slot, refused, true, refusal, unused, unused_pieces);
  }
  take_units(pieces);
  add_change(index, change, std::move(write), pieces, file.bytes.data());
}

}  // namespace talvenrode
