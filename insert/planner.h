#ifndef INSERT_PLANNER_H
#define INSERT_PLANNER_H

// The insert library's planner, in parts that share what the plan has found (Planning)
// and the writes made so far (HeldWrites): the plan of writes where files lie
// (InPlacePlan, planner.cpp), which checks every edited file against the rules on the disk
// model and writes the accepted ones into the held bytes at once, the placement of moved
// and added files in free space (Placer, placement.cpp), and the read-back (ReadBack,
// read_back.cpp), which models the disks again from what the held bytes then hold and
// compares every file with what it should read. The Planner runs them, disk by disk.
// Nothing outside the library includes this.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "d88/d88_file.h"
#include "disk/free_space.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "insert/insert_plan.h"

namespace talvenrode {

/// Bytes of the D88 file.
struct Span {
  std::int64_t offset;
  int length;
  std::int64_t end() const { return offset + length; }
};

/// Merges `spans` in place into the fewest that cover the same bytes, in offset order,
/// and returns how many bytes they cover.
std::int64_t covered(std::vector<Span>& spans);

/// The refusal of `file` as written by `run`, which cannot be written where it lies.
Refusal sector_refusal(const Refusal& file, const RunCheck& run);

/// A disk of the game as the plan sees it.
struct PlannedImage {
  GameDisk before;
  std::string name;         // the image's
  std::vector<int> writes;  // by slot number: the write into it, or -1
  bool skipped = false;     // its files' names are ambiguous
  int index() const { return before.index(); }
};

/// Where a used slot's bytes lie: one of its pieces.
struct Claim {
  std::int64_t offset;
  std::uint16_t length;
  std::uint16_t slot;
  std::uint32_t image;  // in Planning::images
};

/// Bytes a write puts where other bytes were that still matter: the originals under it,
/// which other slots read, or an earlier write's, which it expects there.
class SavedBytes {
 public:
  /// Keeps `bytes`, the bytes of [offset, offset + length), for the parts not kept yet.
  void keep(std::int64_t offset, const std::uint8_t* bytes, int length);
  /// Puts what is kept of [offset, offset + length) into `dest`, over what it holds.
  void put_into(std::int64_t offset, std::uint8_t* dest, int length) const;
  bool any_in(std::int64_t offset, int length) const;
  bool empty() const { return kept_.empty(); }

 private:
  std::map<std::int64_t, std::vector<std::uint8_t>> kept_;  // by offset, none overlapping
};

/// A file to be written, the change of the same number in the plan's changes. Where its
/// bytes go is the model's to say again (HeldWrites::pieces_of); kept small, one a file.
struct Write {
  std::uint32_t image;  // in Planning::images
  int slot;
  /// Where the bytes of its entry that it writes go: the two of its size where it lies,
  /// all four when it is placed.
  std::int64_t entry_field;
  /// Its bytes where a later write has put others, for the read-back to expect; none,
  /// as writes that land on each other are rare.
  std::unique_ptr<SavedBytes> shadowed;
};

/// Where part of a write lands: a piece of its data, or its entry's bytes.
struct Landing {
  std::int64_t offset;
  std::uint32_t write;
  std::uint16_t length;
  bool entry_field;
  Span span() const { return {offset, length}; }
};

/// Where every write so far has landed, for each later write to find those it lands on.
/// Writes come mostly in the order of their places, and are kept sorted as they come;
/// the few that do not wait apart until there are enough of them to sort in.
class Landings {
 public:
  void add(const Landing& landing);
  /// Calls `found` with every landing that overlaps `span`.
  template <typename Found>
  void each_on(Span span, Found found) const {
    // No landing is longer than a sector.
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), span.offset - kSectorSize,
                               [](const Landing& l, std::int64_t at) { return l.offset < at; });
    for (; it != sorted_.end() && it->offset < span.end(); ++it) {
      if (it->span().end() > span.offset) found(*it);
    }
    for (const Landing& landing : waiting_) {
      if (landing.offset < span.end() && landing.span().end() > span.offset) found(landing);
    }
  }
  /// Every landing, in the order of their places.
  const std::vector<Landing>& all();
  void reserve(std::size_t count);
  std::size_t size() const { return sorted_.size() + waiting_.size(); }
  /// Forgets every landing, keeping the room they took.
  void clear() {
    sorted_.clear();
    waiting_.clear();
  }

 private:
  void sort_in();
  std::vector<Landing> sorted_;
  std::vector<Landing> waiting_;
};

/// What the read-back found wrong: a file or catalogue that would not read as it should,
/// and where its bytes lie, to find the writes that land on them.
struct Victim {
  Refusal otherwise;  // what is said when no write lands on it
  std::vector<Span> pieces;
  int except;         // the write of its own, or -1
  bool entry_fields;  // whether an entry's bytes landing on it count
};

/// An edited file that does not go where a slot's file lies, waiting for its place.
struct ToPlace {
  int slot;
  std::vector<std::uint8_t> bytes;
};

/// A file refused for want of room, which --relocate would place instead: to say where.
struct WouldPlace {
  int slot;
  Refusal refusal;
};

/// The runs free for placing files in one image, and their usable units by file offset.
struct PlaceableUnits {
  std::unique_ptr<FreeRuns> runs;
  std::vector<std::pair<std::int64_t, int>> offsets;
};

/// What the parts of the planner share: the reader and the edited files, the options,
/// the plan they make, and the disks as the plan sees them.
struct Planning {
  Planning(d88::D88File& d88, EditedFiles& edits, const InsertOptions& options, InsertPlan& plan)
      : d88(d88), edits(edits), options(options), plan(plan), bounds(d88) {}

  /// What an image's slot is called in the layout.
  std::string path_of(std::size_t image, int slot) const;
  /// Whether `file` has a size a file may have; if not, refuses it.
  bool check_size(const Refusal& file);
  void refuse(const Refusal& refusal) { refuse(refusal, plan.refusals); }
  /// Adds `refusal` to `into` unless its file, or for an image its rule, is refused already.
  void refuse(const Refusal& refusal, std::vector<Refusal>& into);

  d88::D88File& d88;
  EditedFiles& edits;
  const InsertOptions& options;
  InsertPlan& plan;
  const ImageBounds bounds;
  std::vector<PlannedImage> images;
  std::set<std::tuple<int, std::string, int>> refused;  // image, file, and rule if no file
};

/// The files written into the held bytes, and where each landed: the plan and the
/// placement write through it, and the read-back reads what they wrote against it.
class HeldWrites {
 public:
  HeldWrites(std::vector<std::uint8_t>& held, Planning& planning)
      : held_(held), planning_(planning) {}

  /// Makes room for `count` writes.
  void reserve(std::size_t count) { writes_.reserve(count); }
  /// Adds the claims of images [first, last) to those indexed.
  void index_claims(std::size_t first, std::size_t last);
  /// Writes `bytes` into `pieces` and the entry's bytes as `change` says, as the next write,
  /// of a slot of image `image`, keeping what it puts other bytes over that still matter.
  void add(std::size_t image, const FileChange& change, Write write,
           const std::vector<Span>& pieces, const std::uint8_t* bytes);
  std::size_t size() const { return writes_.size(); }
  /// The image, in Planning::images, that `write` writes into.
  std::size_t image_of(std::size_t write) const { return writes_[write].image; }
  /// Where the bytes of `write` go, in their order.
  std::vector<Span> pieces_of(std::size_t write) const;
  /// The bytes of `write` as it wrote them, where later writes may have put others since,
  /// into `out`, which holds as many as its pieces.
  void written_bytes(std::size_t write, std::uint8_t* out) const;
  /// The bytes of `slot`'s file as they were before any write, into `out`.
  void read_original(const PlannedImage& image, const SlotModel& slot, std::uint8_t* out) const;
  /// Whether a write has put other bytes over any that other slots read of `span`.
  bool covers_originals(Span span) const { return originals_.any_in(span.offset, span.length); }
  /// Whether a write so far lands on any of `headers`, the record headers of an image.
  bool lands_on_records(const std::vector<std::int64_t>& headers) const;
  /// Whether the data of a file written lands on `span`.
  bool data_lands_on(Span span) const;
  /// Whether a used slot's file is read from any of `span`.
  bool holds_what_others_read(Span span) const;
  /// Where every write landed, by offset.
  std::vector<Landing> footprints();
  /// Forgets the claims and where the writes landed, keeping the writes.
  void forget_landings();

 private:
  void apply(std::size_t write, const std::vector<Span>& pieces, const std::uint8_t* bytes);
  void put(std::size_t write, Span span, const std::uint8_t* bytes, bool entry_field);

  std::vector<std::uint8_t>& held_;
  Planning& planning_;
  std::vector<Claim> claims_;  // every used slot's, by offset
  std::vector<Write> writes_;
  Landings piece_landings_;  // the data of files, in their order, so mostly in place order
  Landings field_landings_;  // size fields, in the same order, which is place order too
  SavedBytes originals_;     // the bytes writes put others over, where other slots read them
};

/// Where the `length` bytes of `slot`'s entry that a write changes lie (its size field,
/// or the whole entry), into `write`; false, with the refusal, when not in the image.
bool entry_field_of(const PlannedImage& image, int slot, int length, const Refusal& file,
                    Write& write, Refusal& refusal);

/// The plan of writes where files lie: each edited file of a used slot checked against the
/// rules on the disk model and, when it passes, written where it lies at once.
class InPlacePlan {
 public:
  InPlacePlan(Planning& planning, HeldWrites& writes) : planning_(planning), writes_(writes) {}

  /// Plans the edited file of `slot` of image `image`: written where it lies, put into
  /// `to_place` to be moved, put into `would_place` when refused for want of room that
  /// --relocate would find, or refused.
  void plan_file(std::size_t image, const SlotModel& slot, std::vector<ToPlace>& to_place,
                 std::vector<WouldPlace>& would_place);
  /// Whether `file` may be written where `slot` lies, growing if `grow`; if not, why.
  bool fits_in_place(std::size_t image, const SlotModel& slot, const Refusal& file, bool grow,
                     Refusal& refusal, Write& write, std::vector<Span>& pieces) const;

 private:
  static bool wants_room(const Refusal& refusal);
  bool check_room(std::size_t image, const SlotModel& slot, const Refusal& file, bool grow,
                  Refusal& refusal) const;

  Planning& planning_;
  HeldWrites& writes_;
  EditedFile edited_;
  std::vector<std::uint8_t> old_bytes_;
  std::vector<Span> pieces_;  // of the file being planned
};

/// The placement of moved and added files: those that do not go where a slot's file lies
/// are put into runs of free units, once every file written where it lies has taken its
/// bytes, and their entries say where.
class Placer {
 public:
  Placer(Planning& planning, HeldWrites& writes, const InPlacePlan& in_place)
      : planning_(planning), writes_(writes), in_place_(in_place) {}

  /// Notes the files to add that the layout found at the names of `empty_slots` (image and
  /// slot), and takes from those it did not read the names past the catalogue's last slot.
  void find_new_slots(const std::vector<ImageInfo>& games,
                      const std::vector<std::pair<int, int>>& empty_slots);
  /// Reads the files to add to image `image` into `to_place`.
  void read_new_files(std::size_t image, std::vector<ToPlace>& to_place);
  /// Places `to_place` (in slot order) in image `image`, and refuses `would_place`, saying
  /// where --relocate would put each; then refuses the names past the catalogue.
  void place_files(std::size_t image, std::vector<ToPlace>& to_place,
                   const std::vector<WouldPlace>& would_place);

 private:
  void read_new_file(std::size_t image, int slot, std::vector<ToPlace>& to_place);
  void place_all(std::size_t image, const std::vector<ToPlace>& to_place);
  void place_file(std::size_t image, const ToPlace& file, const WayOut* unreserved);
  void refuse_saying_where(std::size_t image, const std::vector<ToPlace>& to_place,
                           const std::vector<WouldPlace>& would_place);
  /// Where each of `files` (slot and size, in slot order) would go if placed in turn as
  /// the placement places them, keeping to the reserved tracks when `reserve`. Empty
  /// when the disk could not be mapped.
  std::vector<WayOut> try_placing(std::size_t image, const std::vector<std::pair<int, int>>& files,
                                  bool reserve);
  bool make_free_runs(std::size_t image, bool reserve, PlaceableUnits& units);
  static void take_units(PlaceableUnits& units, const std::vector<Span>& pieces);

  Planning& planning_;
  HeldWrites& writes_;
  const InPlacePlan& in_place_;
  std::set<std::pair<int, int>> new_files_;  // image and empty slot of each file to add
  std::vector<Refusal> past_the_catalogue_;  // files to add at names of no slot
  PlaceableUnits placeable_;                 // of the image being placed into
  EditedFile edited_;
  std::vector<Span> pieces_;  // of the file being placed
};

/// The read-back: the disks modelled again from what the held bytes hold once written,
/// and every file compared with what it should read; what does not is blamed on the
/// writes that land on it.
class ReadBack {
 public:
  ReadBack(Planning& planning, HeldWrites& writes) : planning_(planning), writes_(writes) {}

  /// Reads back images [first, last), whose writes are those made since the last call.
  void read_back(std::size_t first, std::size_t last);
  /// The refusals of the read-backs so far, to be said after all others.
  const std::vector<Refusal>& blamed() const { return blamed_; }

 private:
  bool read_back_image(std::size_t image);
  bool reads_as_written(const GameDisk& after, const SlotModel& now, std::size_t write);
  bool reads_as_before(const PlannedImage& image, const GameDisk& after, const SlotModel& was,
                       const SlotModel& now);
  void blame();

  Planning& planning_;
  HeldWrites& writes_;
  std::size_t first_write_ = 0;  // of the images not read back yet
  std::vector<Victim> victims_;
  std::vector<Refusal> blamed_;
  std::vector<std::uint8_t> old_bytes_, new_bytes_;
};

/// The planner: models the disks, has each file planned where it lies or placed, and has
/// the disks read back, one at a time where none reads another's bytes.
class Planner {
 public:
  Planner(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
          const InsertOptions& options, InsertPlan& plan)
      : planning_(d88, edits, options, plan),
        writes_(held, planning_),
        in_place_(planning_, writes_),
        placer_(planning_, writes_, in_place_),
        read_back_(planning_, writes_) {}

  void run();

 private:
  bool read_images(std::vector<ImageInfo>& games);
  bool check_layout_of_edits(const std::vector<ImageInfo>& games);
  bool model_images(const std::vector<ImageInfo>& games);
  bool model_image(std::size_t image, const ImageInfo& info);
  void check_disk_numbers(const std::vector<ImageInfo>& games);
  void reserve_changes(const std::vector<ImageInfo>& games);
  void plan_image(std::size_t image);
  /// Reads back images [first, last) and forgets what was kept for them.
  void finish_images(std::size_t first, std::size_t last);

  Planning planning_;
  HeldWrites writes_;
  InPlacePlan in_place_;
  Placer placer_;
  ReadBack read_back_;
  std::set<int> skipped_;  // images whose files' names are ambiguous
};

}  // namespace talvenrode

#endif  // INSERT_PLANNER_H
