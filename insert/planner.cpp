// The plan: the Planner running its parts disk by disk, and the plan of writes where files
// lie (InPlacePlan): every edited file checked against the rules on the disk model and,
// when it passes, written into the held bytes at once (HeldWrites), keeping what the
// read-back will need of the bytes it covers.

#include "insert/planner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "disk/catalogue.h"
#include "disk/layout.h"

namespace talvenrode {
// ---- Bytes kept ------------------------------------------------------------------------

void SavedBytes::keep(std::int64_t offset, const std::uint8_t* bytes, int length) {
  // Keeps only the parts of the range that are not kept yet, so the first bytes kept for a place
  // win and the stretches in kept_ never overlap. With 10 to 14 kept already, keeping 8 to 18 adds
  // the stretches 8 to 10 and 14 to 18 and leaves the old one alone.
  const std::int64_t end = offset + length;
  auto it = kept_.lower_bound(offset);
  // lower_bound finds the first stretch starting at or after offset; the one before it may still
  // reach into the range.
  if (it != kept_.begin()) --it;
  for (std::int64_t at = offset; at < end;) {
    while (it != kept_.end() && it->first + static_cast<std::int64_t>(it->second.size()) <= at) {
      ++it;
    }
    if (it != kept_.end() && it->first <= at) {  // kept already
      at = it->first + static_cast<std::int64_t>(it->second.size());
      ++it;
      continue;
    }
    // The gap runs to the next stretch or to the end of the range, whichever comes first.
    // Inserting into a map leaves iterators valid, so `it` still names that next stretch on the
    // following turn.
    const std::int64_t next = it != kept_.end() ? std::min(it->first, end) : end;
    kept_.emplace_hint(it, at,
                       std::vector<std::uint8_t>(bytes + (at - offset), bytes + (next - offset)));
    at = next;
  }
}

// Lays the kept bytes over dest and leaves the rest of dest as it is, so the caller fills dest
// with the current bytes first.
void SavedBytes::put_into(std::int64_t offset, std::uint8_t* dest, int length) const {
  const std::int64_t end = offset + length;
  auto it = kept_.upper_bound(offset);
  if (it != kept_.begin()) --it;
  for (; it != kept_.end() && it->first < end; ++it) {
    const std::int64_t from = std::max(offset, it->first);
    const std::int64_t to = std::min(end, it->first + static_cast<std::int64_t>(it->second.size()));
    if (from < to) {
      std::memcpy(dest + (from - offset), it->second.data() + (from - it->first),
                  static_cast<std::size_t>(to - from));
    }
  }
}

// A stretch that ends exactly at offset, or starts at the end of the range, does not count as
// being in it.
bool SavedBytes::any_in(std::int64_t offset, int length) const {
  const std::int64_t end = offset + length;
  auto it = kept_.upper_bound(offset);
  if (it != kept_.begin()) --it;
  for (; it != kept_.end() && it->first < end; ++it) {
    if (it->first + static_cast<std::int64_t>(it->second.size()) > offset) return true;
  }
  return false;
}

// ---- The plan -------------------------------------------------------------------------

void Planner::run() {
  // The order matters: the layout of the edits is checked before any disk is modelled, and
  // check_disk_numbers fills skipped_, which model_image reads. An input error or a layout that
  // does not match ends the run before any byte is written into the held ones.
  std::vector<ImageInfo> games;
  if (!read_images(games) || !check_layout_of_edits(games)) return;
  check_disk_numbers(games);
  reserve_changes(games);
  // Where every disk reads only its own bytes, which no write to another can change, each
  // is planned, written and read back in turn, and what was kept for it forgotten before
  // the next: as if all were planned at once, at the cost of one disk. Else all are.
  bool separate = true;
  for (const ImageInfo& info : games) {
    planning_.d88.select_image(info.index);  // for the model's reads, which then need none
    if (!reads_only_its_own(planning_.d88, planning_.bounds, info.index, nullptr)) {
      separate = false;
      break;
    }
  }
  if (!separate) {
    {
      // The catalogues, once the disks are modelled, are the models'.
      const std::vector<ImageInfo> modelled = std::move(games);
      // The catalogues are released when this block ends, before any file is planned.
      if (!model_images(modelled)) return;
    }
    std::vector<PlannedImage>& images = planning_.images;
    // The claims of all the images are indexed before the first write, since a write for one image
    // may cover bytes that a slot of another reads, and put keeps only what a claim names.
    writes_.index_claims(0, images.size());
    for (std::size_t image = 0; image < images.size(); ++image) {
      // A skipped image is still modelled and its claims indexed, so what its slots read is kept
      // when a write covers it; only its own files are not planned.
      if (!images[image].skipped) plan_image(image);
    }
    finish_images(0, images.size());
  } else {
    planning_.images.reserve(games.size());
    std::vector<std::int64_t> headers;
    // Once an image has to wait, this stays at it and every later image waits too. If the second
    // of three writes onto a record header, the first has been finished alone, and the last call
    // below finishes the other two together.
    std::size_t first = 0;  // the first image not read back
    for (std::size_t image = 0; image < games.size(); ++image) {
      if (!model_image(image, games[image])) return;
      headers.clear();
      // Its walks stay where they are unless a write of its own lands on a record header,
      // which could lead the read-back's walks into the bytes of disks written later: then
      // it and the disks after it are read back once all are written.
      const PlannedImage& planned = planning_.images[image];
      // Asked before the image is planned, so the walks are those of the bytes before its own
      // writes. The headers gathered here are what its landings are held against afterwards.
      const bool apart = first == image && reads_only_its_own(planning_.d88, planning_.bounds,
                                                              planned.index(), &headers);
      writes_.index_claims(image, image + 1);
      if (!planned.skipped) plan_image(image);
      // The landings have to be looked up before finish_images, which forgets them.
      if (apart && !writes_.lands_on_records(headers)) {
        finish_images(first, image + 1);
        first = image + 1;
      }
      if (planning_.plan.input_error != 0) return;
    }
    // The range is empty when each image was finished in its turn.
    finish_images(first, planning_.images.size());
  }
  InsertPlan& plan = planning_.plan;
  if (plan.input_error != 0) return;
  const std::vector<Refusal>& blamed = read_back_.blamed();
  plan.refusals.insert(plan.refusals.end(), blamed.begin(), blamed.end());
  // Looked at last, to pick up a read error that d88 recorded on the way and that no step above
  // returned.
  if (planning_.d88.error() != 0) plan.input_error = planning_.d88.error();
}

// The read-back comes first, as the landings, the claims and the original bytes are dropped right
// after it. The models go too, while the names and write numbers of the images stay. path_of and
// pieces_of work from the model, so they have to be asked about an image before this point.
void Planner::finish_images(std::size_t first, std::size_t last) {
  read_back_.read_back(first, last);
  writes_.forget_landings();
  for (std::size_t image = first; image < last; ++image)
    planning_.images[image].before = GameDisk();
}

bool Planner::read_images(std::vector<ImageInfo>& games) {
  for (int i = 0; i < planning_.d88.image_count(); ++i) {
    ImageInfo info;
    planning_.plan.input_error = read_image(planning_.d88, i, info);
    if (planning_.plan.input_error != 0) return false;
    // Images that are not game disks are left out, so a place in games, and later in
    // planning_.images, is not the image's index in the D88 file. With the middle one of three
    // left out, the place 1 belongs to the image with index 2.
    if (info.is_game_disk()) games.push_back(std::move(info));
  }
  return true;
}

// `image` is a place in planning_.images, while output_path is given the image's index in the D88
// file.
std::string Planning::path_of(std::size_t image, int slot) const {
  const PlannedImage& planned = images[image];
  return output_path(options.layout, planned.index(), planned.before.disk_number(), slot);
}

// Before the disks are modelled, so that what it holds of the edit directory is gone
// again when the models take their room.
bool Planner::check_layout_of_edits(const std::vector<ImageInfo>& games) {
  const InsertOptions& options = planning_.options;
  InsertPlan& plan = planning_.plan;
  std::vector<std::string> read;
  std::vector<std::string> optional;             // when adding: the paths of empty slots
  std::vector<std::pair<int, int>> empty_slots;  // of those: the image and the slot
  for (const ImageInfo& image : games) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const bool used = image.catalogue.entry(slot).size != 0;
      // A slot is empty when its entry has size 0; such slots matter only when files may be added.
      if (!used && !options.add) continue;
      std::string path = output_path(options.layout, image.index, image.disk_number, slot);
      if (used) {
        read.push_back(std::move(path));
      } else {
        // optional and empty_slots grow together, so the path at one place in the first belongs to
        // the image and slot at the same place in the second.
        optional.push_back(std::move(path));
        empty_slots.emplace_back(image.index, slot);
      }
    }
  }
  plan.layout = check_layout(planning_.edits, read, options.layout, optional);
  if (plan.layout.error != 0) {
    // The path is empty because the error belongs to no single file.
    plan.failures.push_back({std::string(), plan.layout.error});
    return false;
  }
  // A mismatch adds no failure here: plan.layout itself carries it to the caller.
  if (plan.layout.mismatched) return false;
  if (options.add) placer_.find_new_slots(games, empty_slots);
  return true;
}

void Planner::check_disk_numbers(const std::vector<ImageInfo>& games) {
  if (planning_.options.layout != Layout::kFlat) return;
  // The result of the search is used without a test for the end, so index has to be that of an
  // image in games. Both sides of a clash are, as name_clashes is given the same list.
  const auto name_of = [&games](int index) {
    return std::find_if(games.begin(), games.end(),
                        [index](const ImageInfo& image) { return image.index == index; })
        ->name;
  };
  for (const NameClash& clash : name_clashes(games)) {
    Refusal refusal;
    refusal.kind = RefusalKind::kSameDiskNumber;
    refusal.image = clash.second;
    refusal.figures =
        SameDiskNumber{clash.first, clash.disk_number, name_of(clash.second), name_of(clash.first)};
    // This refusal has no path, so refuse keeps one of this kind for each image. It is filed under
    // the second image of the clash and names the first in its figures, but both are skipped.
    planning_.refuse(refusal);
    skipped_.insert(clash.first);
    skipped_.insert(clash.second);
  }
}

bool Planner::model_images(const std::vector<ImageInfo>& games) {
  planning_.images.reserve(games.size());
  for (std::size_t image = 0; image < games.size(); ++image) {
    if (!model_image(image, games[image])) return false;
  }
  return true;
}

bool Planner::model_image(std::size_t index, const ImageInfo& info) {
  // The new image goes at the end and is then looked up by index, so the images have to be
  // modelled in order and without gaps: index must equal the number modelled so far.
  planning_.images.emplace_back();
  PlannedImage& image = planning_.images[index];
  planning_.d88.select_image(info.index);  // for the model's reads, which then need none
  planning_.plan.input_error = image.before.build(planning_.d88, info, planning_.bounds);
  if (planning_.plan.input_error != 0) return false;
  image.name = info.name;
  // -1 stands for a slot with no write; HeldWrites::add puts the number of the write in its place.
  image.writes.assign(kSlotCount, -1);
  image.skipped = skipped_.count(info.index) != 0;
  return true;
}

void Planner::reserve_changes(const std::vector<ImageInfo>& games) {
  // As many writes as used slots, most likely (files added make more).
  std::size_t slots = 0;
  for (const ImageInfo& image : games) {
    for (int slot = 0; slot < kSlotCount; ++slot) slots += image.catalogue.entry(slot).size != 0;
  }
  writes_.reserve(slots);
  planning_.plan.changes.reserve(slots);
}

// Must run for an image before the first write that could cover its bytes, as put finds the
// original bytes to keep through these claims. There is one claim for each piece of each slot,
// sorted by file offset for the binary searches. Those searches start kSectorSize before a span,
// so they rely on no piece being longer than a sector.
void HeldWrites::index_claims(std::size_t first, std::size_t last) {
  const std::vector<PlannedImage>& images = planning_.images;
  std::size_t pieces = 0;
  std::size_t slots = 0;
  for (std::size_t image = first; image < last; ++image) {
    for (const SlotModel& slot : images[image].before.slots()) pieces += slot.piece_count;
    slots += images[image].before.slots().size();
  }
  const std::size_t before = claims_.size();
  claims_.reserve(before + pieces);
  // As many pieces written as they have now: room only touched as it is taken.
  piece_landings_.reserve(piece_landings_.size() + pieces);
  field_landings_.reserve(field_landings_.size() + slots);
  for (std::size_t image = first; image < last; ++image) {
    for (const SlotModel& slot : images[image].before.slots()) {
      for (const Piece& piece : images[image].before.pieces(slot)) {
        claims_.push_back({piece.file_offset, static_cast<std::uint16_t>(piece.length),
                           static_cast<std::uint16_t>(slot.slot),
                           static_cast<std::uint32_t>(image)});
      }
    }
  }
  const auto by_offset = [](const Claim& a, const Claim& b) { return a.offset < b.offset; };
  const auto middle = claims_.begin() + static_cast<std::ptrdiff_t>(before);
  // Only the new claims need sorting; those before `middle` are in order from earlier calls and
  // are merged with them.
  std::sort(middle, claims_.end(), by_offset);
  std::inplace_merge(claims_.begin(), middle, claims_.end(), by_offset);
}

void Planner::plan_image(std::size_t index) {
  const PlannedImage& image = planning_.images[index];
  std::vector<Refusal>& refusals = planning_.plan.refusals;
  // Marks where this image's refusals begin, so that the sort at the end leaves those of earlier
  // images where they are.
  const std::size_t first_refusal = refusals.size();
  std::vector<ToPlace> to_place;
  std::vector<WouldPlace> would_place;
  for (const SlotModel& slot : image.before.slots()) {
    // Files that fit where they lie are written during this loop; the others are only collected,
    // and placed or refused once all of those writes have taken their bytes.
    in_place_.plan_file(index, slot, to_place, would_place);
  }
  placer_.read_new_files(index, to_place);
  std::sort(to_place.begin(), to_place.end(),
            [](const ToPlace& a, const ToPlace& b) { return a.slot < b.slot; });
  placer_.place_files(index, to_place, would_place);
  // The image's files are refused in slot order, which their names sort in, however far
  // each got.
  std::stable_sort(refusals.begin() + static_cast<std::ptrdiff_t>(first_refusal), refusals.end(),
                   [](const Refusal& a, const Refusal& b) { return a.path < b.path; });
}

// Gives the file as it was before any write. The model reads the bytes as they stand now, and
// originals_ then puts back what writes to other slots have covered, so the outcome does not
// depend on which files were planned earlier.
void HeldWrites::read_original(const PlannedImage& image, const SlotModel& slot,
                               std::uint8_t* out) const {
  image.before.read_file(planning_.d88, slot, out);
  for (const Piece& piece : image.before.pieces(slot)) {
    // Positions are on the disk's line and out starts at the slot's beginning: for a slot
    // beginning at 1000, a piece at position 1200 goes to out + 200.
    originals_.put_into(piece.file_offset, out + (piece.position - slot.begin()), piece.length);
  }
}

// Each file ends in one way: absent, failed, unchanged, refused, written where it lies, or put on
// one of the two lists for place_files. edited_, old_bytes_ and pieces_ are members used again for
// each file, so nothing in them outlasts the call unless it is moved out or copied.
void InPlacePlan::plan_file(std::size_t index, const SlotModel& slot,
                            std::vector<ToPlace>& to_place, std::vector<WouldPlace>& would_place) {
  const PlannedImage& image = planning_.images[index];
  InsertPlan& plan = planning_.plan;
  const std::string path = planning_.path_of(index, slot.slot);
  planning_.edits.read(path, edited_);
  if (edited_.status == EditedFile::Status::kAbsent) {
    ++plan.absent;
    return;
  }
  if (edited_.status == EditedFile::Status::kFailed) {
    plan.failures.push_back({path, edited_.error, edited_.kind, edited_.written});
    return;
  }
  const auto old_size = static_cast<std::size_t>(slot.entry.size);
  old_bytes_.resize(old_size);
  writes_.read_original(image, slot, old_bytes_.data());
  // Compared before the checks of size and room, so a file that matches the disk is not refused
  // for either. The sizes are compared first, which keeps memcmp within both buffers. A slot
  // without slot.read.written goes on to the checks even when its bytes are the same.
  if (slot.read.written && edited_.size == old_size &&
      std::memcmp(edited_.bytes.data(), old_bytes_.data(), old_size) == 0) {
    ++plan.unchanged;
    return;
  }

  Refusal file;  // what every refusal of this file says
  file.path = path;
  file.image = image.index();
  file.size = edited_.size;
  if (!planning_.check_size(file)) return;
  Write write{};
  Refusal refusal;
  if (!fits_in_place(index, slot, file, planning_.options.grow, refusal, write, pieces_)) {
    // Placed once every file written where it lies has taken its bytes.
    const bool too_large = file.size > static_cast<std::uint64_t>(slot.room);
    if (planning_.options.relocate && too_large) {
      // The bytes are moved out because edited_ is read into again for the next slot; the size
      // needed later was copied into `file` above.
      to_place.push_back({slot.slot, std::move(edited_.bytes)});
      edited_.bytes.clear();
    } else if (too_large && wants_room(refusal)) {
      would_place.push_back({slot.slot, refusal});  // refused once it is known where
    } else {
      planning_.refuse(refusal);
    }
    return;
  }
  // The file keeps its start, so track and offset come from the old entry. check_size has bounded
  // the size by kMaxFileSize before it is narrowed to int.
  FileChange change{image.index(), image.before.disk_number(), slot.slot, slot.entry.size,
                    static_cast<int>(edited_.size)};
  change.track = static_cast<std::uint8_t>(slot.entry.start_track);
  change.offset = static_cast<std::uint16_t>(slot.entry.start_offset);
  writes_.add(index, change, std::move(write), pieces_, edited_.bytes.data());
}

/// Whether `refusal` is one of room that --relocate would lift: no room where it lies,
/// even with --grow, or growing there would overwrite others.
bool InPlacePlan::wants_room(const Refusal& refusal) {
  switch (refusal.kind) {
    case RefusalKind::kNoRoom:
      // With a grow_room of 5000, a file of 4000 bytes lacks only --grow, so the answer is false;
      // at 6000 bytes growing would not be enough either, and it is true.
      return refusal.size > static_cast<std::uint64_t>(refusal.room().grow_room);
    case RefusalKind::kOverwritesFile:
    case RefusalKind::kOverwritesCatalogue:
      return true;
    default:
      return false;
  }
}

// plan.changes and writes_ grow together, so one number names both a change and its write; apply
// and pieces_of rely on that. Adding to one without the other would pair writes with the wrong
// files.
void HeldWrites::add(std::size_t index, const FileChange& change, Write write,
                     const std::vector<Span>& pieces, const std::uint8_t* bytes) {
  write.image = static_cast<std::uint32_t>(index);
  write.slot = change.slot;
  planning_.plan.changes.push_back(change);
  // Taken before the push below, when the size is still the number the new write will get.
  planning_.images[index].writes[static_cast<std::size_t>(change.slot)] =
      static_cast<int>(writes_.size());
  writes_.push_back(std::move(write));
  apply(writes_.size() - 1, pieces, bytes);
}

bool Planning::check_size(const Refusal& file) {
  // The files that pass have 1 to kMaxFileSize bytes, which is what the later conversions of the
  // size to int rely on.
  if (file.size >= 1 && file.size <= kMaxFileSize) return true;
  Refusal refusal = file;
  refusal.kind = file.size == 0 ? RefusalKind::kEmpty : RefusalKind::kTooLarge;
  refuse(refusal);
  return false;
}

// Sorts the spans, joins those that overlap or touch, and counts each place once. Spans of 10 at
// 0, 10 at 5 and 5 at 20 become 15 at 0 and 5 at 20, which makes 20. The caller's list is left in
// the joined form.
std::int64_t covered(std::vector<Span>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.offset < b.offset; });
  std::size_t kept = 0;
  for (const Span& span : spans) {
    if (kept > 0 && span.offset <= spans[kept - 1].end()) {
      Span& last = spans[kept - 1];
      // The larger end is taken because a span may lie wholly inside the one before: 3 at 2 within
      // 10 at 0 must not shorten it.
      last.length = static_cast<int>(std::max(last.end(), span.end()) - last.offset);
    } else {
      // kept never runs ahead of the span being read, so the list can be rewritten in place.
      spans[kept++] = span;
    }
  }
  spans.resize(kept);
  std::int64_t bytes = 0;
  for (const Span& span : spans) bytes += span.length;
  return bytes;
}

namespace {

// Finds where in the D88 file the new bytes and the size field go, and writes nothing. On a
// refusal pieces is left as it was, though write.entry_field may already be set, so both are to be
// used only after true.
bool map_write(const PlannedImage& image, const SlotModel& slot, const Refusal& file, Write& write,
               std::vector<Span>& pieces, Refusal& refusal) {
  const RunCheck run =
      image.before.check_write(slot.entry.start_track, slot.begin(), static_cast<int>(file.size));
  if (!run.ok()) {
    refusal = sector_refusal(file, run);
    return false;
  }
  // The catalogue was read whole, so its sectors are there and long enough; a size field
  // lies at an even offset, so both its bytes lie in one sector.
  if (!entry_field_of(image, slot.slot, 2, file, write, refusal)) return false;
  pieces.clear();
  // The run's order is kept, as apply deals out the file's bytes one piece after another.
  for (const Piece& piece : run.pieces) pieces.push_back({piece.file_offset, piece.length});
  return true;
}

}  // namespace

bool InPlacePlan::fits_in_place(std::size_t index, const SlotModel& slot, const Refusal& file,
                                bool grow, Refusal& refusal, Write& write,
                                std::vector<Span>& pieces) const {
  // Room comes first, so a file that does not fit is refused for that before its sectors are
  // looked at. refusal is filled by whichever check fails.
  return check_room(index, slot, file, grow, refusal) &&
         map_write(planning_.images[index], slot, file, write, pieces, refusal);
}

bool InPlacePlan::check_room(std::size_t index, const SlotModel& slot, const Refusal& file,
                             bool grow, Refusal& refusal) const {
  const PlannedImage& image = planning_.images[index];
  if (file.size <= static_cast<std::uint64_t>(slot.room)) return true;
  refusal = file;
  if (!grow) {
    refusal.kind = RefusalKind::kNoRoom;
    refusal.figures = RoomFigures{slot.room, slot.grow_room};
    return false;
  }
  // Places on the disk's line that the growth takes from other files and the catalogue.
  const Position from = slot.begin() + slot.room;
  const Position to = slot.begin() + static_cast<Position>(file.size);
  std::vector<Span> hits;
  const auto hit = [&hits, from, to](Position begin, Position end) {
    const Position first = std::max(begin, from);
    const Position last = std::min(end, to);
    if (first >= last) return false;
    hits.push_back({first, static_cast<int>(last - first)});
    return true;
  };
  Overwrites overwrites;
  // Noted even when files are hit as well: the refusal is then kOverwritesFile, but its figures
  // still tell of the catalogue.
  overwrites.catalogue = hit(kCatalogueBegin, kCatalogueEnd);
  if (overwrites.catalogue) {
    overwrites.catalogue_image = image.index();
    overwrites.catalogue_track = kCatalogueTrack;
  }
  int files = 0;
  for (const SlotModel& other : image.before.slots()) {
    // The slot itself is passed over before hit is called, or its own places would be counted as
    // overwritten.
    if (other.slot == slot.slot || !hit(other.begin(), other.end())) continue;
    if (overwrites.others.size() < kOthersNamed) {
      overwrites.others.push_back(planning_.path_of(index, other.slot));
    }
    ++files;
  }
  // The growth takes nothing from another file or the catalogue, so it is allowed; what was copied
  // into refusal has no meaning when the answer is true.
  if (hits.empty()) return true;
  // Every file hit is counted but only the first kOthersNamed are named: with six hit and four
  // named, this is 2.
  overwrites.more = files - static_cast<int>(overwrites.others.size());
  // Files may share places, so the hits are joined before counting and no place is counted twice.
  overwrites.overlap = covered(hits);
  refusal.kind = files > 0 ? RefusalKind::kOverwritesFile : RefusalKind::kOverwritesCatalogue;
  refusal.figures = std::move(overwrites);
  return false;
}

Refusal sector_refusal(const Refusal& file, const RunCheck& run) {
  Refusal refusal = file;
  // Any fault but the two named becomes kOutsideImage, and so would a run without fault, so this
  // is only for a run that failed its check.
  refusal.kind = run.fault == RunFault::kMissingSector ? RefusalKind::kMissingSector
                 : run.fault == RunFault::kShortSector ? RefusalKind::kShortSector
                                                       : RefusalKind::kOutsideImage;
  refusal.figures = SectorFault{run.track, run.sector, run.holds, run.needed, run.other_image};
  return refusal;
}

bool entry_field_of(const PlannedImage& image, int slot, int length, const Refusal& file,
                    Write& write, Refusal& refusal) {
  const std::vector<Piece>& catalogue = image.before.catalogue_pieces();
  // length chooses the field as well as its size: kEntrySize means the whole entry, anything else
  // the size field within it.
  const int at = length == kEntrySize ? entry_offset(slot) : size_field_offset(slot);
  // Relies on the catalogue having one piece for each sector, in order. Were a sector 256 bytes,
  // an `at` of 514 would be byte 2 of the third piece.
  write.entry_field =
      catalogue[static_cast<std::size_t>(at / kSectorSize)].file_offset + at % kSectorSize;
  if (image.before.inside_image(write.entry_field, length)) return true;
  refusal = file;
  refusal.kind = RefusalKind::kOutsideImage;
  refusal.figures = SectorFault{kCatalogueTrack, at / kSectorSize + kFirstDataSector, 0, 0,
                                image.before.shared_with(write.entry_field, length)};
  return false;
}

// The pieces are not stored with the write but worked out again from its change, by the same check
// that planned it. That needs the image's model, so it has to come before finish_images drops it.
std::vector<Span> HeldWrites::pieces_of(std::size_t write) const {
  const FileChange& change = planning_.plan.changes[write];
  const GameDisk& disk = planning_.images[writes_[write].image].before;
  const RunCheck run =
      disk.check_write(change.track, position_of(change.track, change.offset), change.new_size);
  std::vector<Span> pieces;
  for (const Piece& piece : run.pieces) pieces.push_back({piece.file_offset, piece.length});
  return pieces;
}

void HeldWrites::apply(std::size_t write, const std::vector<Span>& pieces,
                       const std::uint8_t* bytes) {
  const Write& planned = writes_[write];
  for (const Span& piece : pieces) {
    // Each piece takes the next bytes of the file, so the lengths of the pieces together must not
    // exceed what bytes holds.
    put(write, piece, bytes, false);
    bytes += piece.length;
  }
  const FileChange& change = planning_.plan.changes[write];
  const int size = change.new_size;
  const auto entry = encode_entry({change.track, change.offset, size});
  // Where it lies only its size changes; a file placed gets its whole entry.
  if (change.placement == Placement::kInPlace) {
    // The size lies at byte 2 of the entry, so the encoded entry is read from there and the start
    // before it is not written.
    put(write, {planned.entry_field, 2}, entry.data() + 2, true);
  } else {
    put(write, {planned.entry_field, kEntrySize}, entry.data(), true);
  }
}

// Everything that looks at the old bytes comes before the copy: first what earlier writes expect
// to read back, then the originals other slots read. After the copy both would be lost. The span
// is not checked against the size of held_, so it must already be known to lie inside.
void HeldWrites::put(std::size_t write, Span span, const std::uint8_t* bytes, bool entry_field) {
  std::uint8_t* held = held_.data();
  // An earlier write's bytes under it, where they differ, are what that write still
  // expects to read back there.
  const auto shadow = [&](const Landing& earlier) {
    // A write that covers its own bytes keeps no shadow of them.
    if (earlier.write == write) return;
    const std::int64_t from = std::max(span.offset, earlier.offset);
    const std::int64_t to = std::min(span.end(), earlier.span().end());
    const auto length = static_cast<std::size_t>(to - from);
    if (std::memcmp(held + from, bytes + (from - span.offset), length) == 0) return;
    std::unique_ptr<SavedBytes>& shadowed = writes_[earlier.write].shadowed;
    if (!shadowed) shadowed = std::make_unique<SavedBytes>();
    // keep lets the first bytes win, which is what makes this right for several writes on one
    // place. If writes 0, 1 and 2 put A, B and C there, write 0 keeps A when B comes, and the B
    // offered to it when C comes is ignored; write 1 keeps that B.
    shadowed->keep(from, held + from, static_cast<int>(length));
  };
  piece_landings_.each_on(span, shadow);
  field_landings_.each_on(span, shadow);
  // The original bytes under it that other slots read; kept once, before any write.
  const Write& planned = writes_[write];
  // A claim starting before the span may reach into it, by less than a sector, so the search
  // starts that much earlier. Those that end too soon are dropped by the test of from and to.
  auto claim =
      std::lower_bound(claims_.begin(), claims_.end(), span.offset - kSectorSize,
                       [](const Claim& c, std::int64_t offset) { return c.offset < offset; });
  for (; claim != claims_.end() && claim->offset < span.end(); ++claim) {
    // The slot's own old bytes need no keeping: plan_file has compared them before its write is
    // added.
    if (claim->image == planned.image && claim->slot == planned.slot) continue;
    const std::int64_t from = std::max(span.offset, claim->offset);
    const std::int64_t to = std::min(span.end(), claim->offset + claim->length);
    if (from < to) originals_.keep(from, held + from, static_cast<int>(to - from));
  }
  std::memcpy(held + span.offset, bytes, static_cast<std::size_t>(span.length));
  const Landing landing{span.offset, static_cast<std::uint32_t>(write),
                        static_cast<std::uint16_t>(span.length), entry_field};
  (entry_field ? field_landings_ : piece_landings_).add(landing);
}

// Gives the bytes as this write put them, even where later writes have covered them: the held
// bytes are copied and its shadow laid over. out needs room for the new size of the change.
void HeldWrites::written_bytes(std::size_t write, std::uint8_t* out) const {
  const Write& planned = writes_[write];
  for (const Span& piece : pieces_of(write)) {
    std::memcpy(out, held_.data() + piece.offset, static_cast<std::size_t>(piece.length));
    if (planned.shadowed) planned.shadowed->put_into(piece.offset, out, piece.length);
    out += piece.length;
  }
}

// Both file data and catalogue entries count here, since either could change a header; touching a
// single byte of one is enough.
bool HeldWrites::lands_on_records(const std::vector<std::int64_t>& headers) const {
  bool landed = false;
  const auto found = [&landed](const Landing&) { landed = true; };
  for (const std::int64_t header : headers) {
    piece_landings_.each_on({header, d88::kRecordHeaderSize}, found);
    field_landings_.each_on({header, d88::kRecordHeaderSize}, found);
    if (landed) return true;
  }
  return false;
}

// Writes to catalogue entries are left out, unlike in lands_on_records.
bool HeldWrites::data_lands_on(Span span) const {
  bool landed = false;
  piece_landings_.each_on(span, [&landed](const Landing&) { landed = true; });
  return landed;
}

// The map gives files their bytes by place, and catalogues theirs wherever they are read
// from; but the records of one track may lie in the data of another's, and the tracks of
// one image in another's, so what other files are read from is looked up here.
bool HeldWrites::holds_what_others_read(Span span) const {
  // Any claim counts, whichever image or slot it belongs to, and only those now indexed are known:
  // after forget_landings the answer is false until claims are indexed again.
  auto claim = std::lower_bound(
      claims_.begin(), claims_.end(), span.offset - kSectorSize,
      [](const Claim& other, std::int64_t offset) { return other.offset < offset; });
  for (; claim != claims_.end() && claim->offset < span.end(); ++claim) {
    if (claim->offset + claim->length > span.offset) return true;
  }
  return false;
}

// Returns a copy holding file data and catalogue entries together in order of offset, so it stays
// good after the landings are forgotten.
std::vector<Landing> HeldWrites::footprints() {
  std::vector<Landing> footprints = piece_landings_.all();
  const std::vector<Landing>& fields = field_landings_.all();
  footprints.insert(footprints.end(), fields.begin(), fields.end());
  std::sort(footprints.begin(), footprints.end(),
            [](const Landing& a, const Landing& b) { return a.offset < b.offset; });
  return footprints;
}

// The writes and their shadows stay, as plan.changes and the images refer to them by number.
// Claims start empty again, so a later image needs its own index_claims before it is planned.
void HeldWrites::forget_landings() {
  claims_.clear();
  piece_landings_.clear();
  field_landings_.clear();
  originals_ = SavedBytes();
}

// ---- Where writes landed ----------------------------------------------------------------

void Landings::add(const Landing& landing) {
  // Landings that come in order of offset go straight to the end, which keeps sorted_ in order at
  // no cost. Only one that falls before the last has to wait.
  if (sorted_.empty() || landing.offset >= sorted_.back().offset) {
    sorted_.push_back(landing);
    return;
  }
  waiting_.push_back(landing);
  // Sorting them in costs the landings kept so far; as many wait first, so it stays linear.
  if (waiting_.size() * waiting_.size() > sorted_.size() && waiting_.size() > 64) sort_in();
}

void Landings::sort_in() {
  const auto by_place = [](const Landing& a, const Landing& b) { return a.offset < b.offset; };
  std::sort(waiting_.begin(), waiting_.end(), by_place);
  const std::size_t middle = sorted_.size();
  sorted_.insert(sorted_.end(), waiting_.begin(), waiting_.end());
  // Both parts are in order by now, so a merge is enough.
  std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(middle),
                     sorted_.end(), by_place);
  waiting_.clear();
}

void Landings::reserve(std::size_t count) {
  if (count > sorted_.capacity()) sorted_.reserve(count);
}

const std::vector<Landing>& Landings::all() {
  // Those still waiting are sorted in first, so the list is whole and in order. The reference
  // shows later additions too, so a caller that needs a fixed list has to copy it.
  sort_in();
  return sorted_;
}

void Planning::refuse(const Refusal& refusal, std::vector<Refusal>& into) {
  // One refusal per file; one per rule for an image.
  const int rule = refusal.path.empty() ? static_cast<int>(refusal.kind) : -1;
  if (refused.emplace(refusal.image, refusal.path, rule).second) into.push_back(refusal);
}

// ---- What the plan makes ---------------------------------------------------------------

int hold_images(d88::D88File& d88, std::vector<std::uint8_t>& held) {
  // Reads from the start of the file to the end of the images, or to the end of the file if that
  // comes first; a negative file size is not used as a bound. Fewer bytes than that is a failure,
  // given as EIO when d88 recorded no error of its own.
  const std::int64_t file_size = d88.file_size();
  std::int64_t end = d88.images_end();
  if (file_size >= 0) end = std::min(end, file_size);
  held.resize(static_cast<std::size_t>(end));
  if (d88.read_bytes(0, held.data(), held.size()) < held.size()) {
    return d88.error() != 0 ? d88.error() : EIO;
  }
  // Handed over only once held has its full size, since resizing it later could move its bytes.
  d88.read_start_from(held.data(), held.size());
  return 0;
}

InsertPlan plan_insert(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
                       const InsertOptions& options) {
  InsertPlan plan;
  // The writes go into held while the plan is made, each as it passes, so held may have changed
  // even when the plan comes back with refusals or an error. The plan has to be looked at before
  // held is used.
  Planner(d88, held, edits, options, plan).run();
  return plan;
}

// The new file is as long as the longer of the two, so whatever follows the images is carried
// over. With 1000 bytes held and a file of 1200, the last 200 come from the old file. A negative
// file size counts as 0.
NewD88File::NewD88File(d88::D88File& d88, const std::vector<std::uint8_t>& held)
    : d88_(d88),
      held_(held),
      size_(std::max<std::uint64_t>(
          held.size(), static_cast<std::uint64_t>(std::max<std::int64_t>(d88.file_size(), 0)))) {}

// Hands out the held bytes in one piece and what follows them in chunks read from the old file.
// offset must be below size_, as the subtraction further down is unsigned. A pointer into chunk_
// is good only until the next call that reads a chunk.
const std::uint8_t* NewD88File::piece(std::uint64_t offset, std::size_t& count, int& error) {
  if (offset < held_.size()) {
    count = held_.size() - static_cast<std::size_t>(offset);
    return held_.data() + offset;
  }
  constexpr std::size_t kChunk = 1 << 20;
  chunk_.resize(kChunk);
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size_ - offset));
  count = d88_.read_bytes(static_cast<std::int64_t>(offset), chunk_.data(), wanted);
  // Bytes were still due here, so getting none is an error even if d88 recorded none. A short read
  // is passed on with its count, and the caller goes on from there.
  if (count == 0) {
    error = d88_.error() != 0 ? d88_.error() : EIO;
    return nullptr;
  }
  return chunk_.data();
}

// The bytes past held_ are read through d88_, so it must stay open until the last of them has been
// handed out.
void NewD88File::written() { d88_.close(); }

}  // namespace talvenrode
