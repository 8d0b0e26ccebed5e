#ifndef INSERT_PLANNER_H
#define INSERT_PLANNER_H

// The insert library's planner, shared by its two halves: the plan (planner.cpp), which
// checks every edited file against the rules on the disk model and writes the accepted
// ones into the held bytes at once, and the read-back (read_back.cpp), which models the
// disks again from what the held bytes then hold and compares every file with what it
// should read. Nothing outside the library includes this.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "d88/d88_file.h"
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
  std::int64_t size_field;  // where the two bytes of its size go
  /// Its bytes where a later write has put others, for the read-back to expect; none,
  /// as writes that land on each other are rare.
  std::unique_ptr<SavedBytes> shadowed;
};

/// Where part of a write lands: a piece of its data, or its size field.
struct Landing {
  std::int64_t offset;
  std::uint32_t write;
  std::uint16_t length;
  bool size_field;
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
  int except;        // the write of its own, or -1
  bool size_fields;  // whether a size field landing on it counts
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
  void check_disk_numbers(const std::vector<ImageInfo>& games);
  void index_claims();
  void plan_image(std::size_t image);
  void plan_file(std::size_t image, const SlotModel& slot);
  bool check_size(const Refusal& file);
  bool check_room(std::size_t image, const SlotModel& slot, const Refusal& file);
  bool map_write(const PlannedImage& image, const SlotModel& slot, const Refusal& file,
                 Write& write, std::vector<Span>& pieces);
  void apply(std::size_t write, const std::vector<Span>& pieces, const std::uint8_t* bytes);
  /// Where the bytes of `write` go, in their order.
  std::vector<Span> pieces_of(std::size_t write) const;
  void put(std::size_t write, Span span, const std::uint8_t* bytes, bool size_field);
  void read_original(const PlannedImage& image, const SlotModel& slot, std::uint8_t* out) const;
  std::string path_of(std::size_t image, int slot) const;
  void refuse(const Refusal& refusal);

  // The read-back.
  void read_back();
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
};

}  // namespace talvenrode

#endif  // INSERT_PLANNER_H
