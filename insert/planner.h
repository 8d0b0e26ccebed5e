#ifndef INSERT_PLANNER_H
#define INSERT_PLANNER_H

// The insert library's planner, shared by its parts: the plan (planner.cpp), which
// checks every edited file against the rules on the disk model and writes the accepted
// ones into the held bytes at once, the placement of files in free space (placement.cpp),
// and the read-back (read_back.cpp), which models the disks again from what the held
// bytes then hold and compares every file with what it should read. Nothing outside the
// library includes this.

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
  std::uint32_t image;  // in the planner's images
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
/// bytes go is the model's to say again (Planner::pieces_of); kept small, one a file.
struct Write {
  std::uint32_t image;  // in the planner's images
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

class Planner {
 public:
  Planner(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
          const InsertOptions& options, InsertPlan& plan)
      : d88_(d88), held_(held), edits_(edits), options_(options), plan_(plan), bounds_(d88) {}

  void run();

 private:
  // The plan.
  bool read_images(std::vector<ImageInfo>& games);
  bool check_layout_of_edits(const std::vector<ImageInfo>& games);
  bool model_images(const std::vector<ImageInfo>& games);
  bool model_image(std::size_t image, const ImageInfo& info);
  void check_disk_numbers(const std::vector<ImageInfo>& games);
  void reserve_changes(const std::vector<ImageInfo>& games);
  /// Whether every record a read of image `index`'s tracks walks, and all the data it
  /// holds, lies within the image's own bytes; the offsets of those records' headers go
  /// into `headers`, when given.
  bool reads_only_itself(int index, std::vector<std::int64_t>* headers);
  /// Adds the claims of images [first, last) to those indexed.
  void index_claims(std::size_t first, std::size_t last);
  /// Whether a write so far lands on any of `headers`, the record headers of its image.
  bool lands_on_records(const std::vector<std::int64_t>& headers) const;
  void plan_image(std::size_t image);
  void plan_file(std::size_t image, const SlotModel& slot, std::vector<ToPlace>& to_place);
  void read_new_file(std::size_t image, int slot, std::vector<ToPlace>& to_place);
  bool check_size(const Refusal& file);
  static bool wants_room(const Refusal& refusal);
  /// Whether `file` may be written where `slot` lies, growing if `grow`; if not, why.
  bool fits_in_place(std::size_t image, const SlotModel& slot, const Refusal& file, bool grow,
                     Refusal& refusal, Write& write, std::vector<Span>& pieces) const;
  bool check_room(std::size_t image, const SlotModel& slot, const Refusal& file, bool grow,
                  Refusal& refusal) const;
  bool map_write(const PlannedImage& image, const SlotModel& slot, const Refusal& file,
                 Write& write, std::vector<Span>& pieces, Refusal& refusal) const;
  /// Where the `length` bytes of `slot`'s entry that a write changes lie (its size field,
  /// or the whole entry), into `write`; false, with the refusal, when not in the image.
  bool entry_field_of(const PlannedImage& image, int slot, int length, const Refusal& file,
                      Write& write, Refusal& refusal) const;
  void add_change(std::size_t image, const FileChange& change, Write write,
                  const std::vector<Span>& pieces, const std::uint8_t* bytes);

  // The placement.
  void find_new_slots(const std::vector<ImageInfo>& games,
                      const std::vector<std::pair<int, int>>& empty_slots);
  void place_files(std::size_t image, std::vector<ToPlace>& to_place);
  void place_file(std::size_t image, const ToPlace& file, const WayOut* unreserved);
  /// Refuses every file of `would_place_`, saying where --relocate would put it.
  void refuse_saying_where(std::size_t image, const std::vector<ToPlace>& to_place);
  /// Where each of `files` (slot and size, in slot order) would go if placed in turn as
  /// the placement places them, keeping to the reserved tracks when `reserve`. Empty
  /// when the disk could not be mapped.
  std::vector<WayOut> try_placing(std::size_t image, const std::vector<std::pair<int, int>>& files,
                                  bool reserve);
  bool make_free_runs(std::size_t image, bool reserve, PlaceableUnits& units);
  bool holds_what_others_read(Span span) const;
  static void take_units(PlaceableUnits& units, const std::vector<Span>& pieces);
  void apply(std::size_t write, const std::vector<Span>& pieces, const std::uint8_t* bytes);
  /// Where the bytes of `write` go, in their order.
  std::vector<Span> pieces_of(std::size_t write) const;
  void put(std::size_t write, Span span, const std::uint8_t* bytes, bool entry_field);
  void read_original(const PlannedImage& image, const SlotModel& slot, std::uint8_t* out) const;
  std::string path_of(std::size_t image, int slot) const;
  void refuse(const Refusal& refusal) { refuse(refusal, plan_.refusals); }
  void refuse(const Refusal& refusal, std::vector<Refusal>& into);

  // The read-back.
  /// Reads back images [first, last), whose writes are those from `first_write_` on, and
  /// forgets what was kept for them.
  void finish_images(std::size_t first, std::size_t last);
  void read_back(std::size_t first, std::size_t last);
  bool read_back_image(std::size_t image);
  bool reads_as_written(const GameDisk& after, const SlotModel& now, std::size_t write);
  bool reads_as_before(const PlannedImage& image, const GameDisk& after, const SlotModel& was,
                       const SlotModel& now);
  void blame();

  d88::D88File& d88_;
  std::vector<std::uint8_t>& held_;
  EditedFiles& edits_;
  const InsertOptions& options_;
  InsertPlan& plan_;
  const ImageBounds bounds_;

  std::vector<PlannedImage> images_;
  std::set<int> skipped_;      // images whose files' names are ambiguous
  std::vector<Claim> claims_;  // every used slot's, by offset
  std::vector<Write> writes_;
  Landings piece_landings_;  // the data of files, in their order, so mostly in place order
  Landings field_landings_;  // size fields, in the same order, which is place order too
  SavedBytes originals_;     // the bytes writes put others over, where other slots read them
  EditedFile edited_;
  std::vector<std::uint8_t> old_bytes_, new_bytes_;
  std::vector<Span> pieces_at_hand_;                     // of the file being planned
  std::set<std::tuple<int, std::string, int>> refused_;  // image, file, and rule if no file
  std::vector<Victim> victims_;
  std::size_t first_write_ = 0;           // of the images not read back yet
  std::vector<Refusal> blamed_;           // refusals of the read-backs, said after all others
  std::vector<d88::RecordInfo> records_;  // of a track, as a check of an image lists them

  std::set<std::pair<int, int>> new_files_;  // image and empty slot of each file to add
  std::vector<Refusal> past_the_catalogue_;  // files to add at names of no slot
  PlaceableUnits placeable_;                 // of the image being placed into
  std::vector<WouldPlace> would_place_;      // of the image being planned
};

}  // namespace talvenrode

#endif  // INSERT_PLANNER_H
