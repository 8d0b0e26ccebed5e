#ifndef INSERT_PLANNER_H
#define INSERT_PLANNER_H

// The insert library's planner, shared by its two halves: the plan (planner.cpp), which
// checks every edited file against the rules on the disk model and writes the accepted
// ones into the held bytes at once, and the read-back (read_back.cpp), which models the
// disks again from what the held bytes then hold and compares every file with what it
// should read. Nothing outside the library includes this.

#include <cstdint>
#include <map>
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
  ImageInfo info;
  GameDisk before;
  std::vector<int> writes;  // by slot number: the write into it, or -1
  bool skipped = false;     // its files' names are ambiguous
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

/// A file to be written, and where its bytes and its new size go.
struct Write {
  std::size_t change;  // in the plan's changes
  std::size_t image;   // in the planner's images
  int slot;
  std::vector<Span> pieces;  // in the order of its bytes
  std::int64_t size_field[2];
  /// Its bytes where a later write has put others, for the read-back to expect.
  SavedBytes shadowed;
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
  bool model_images();
  bool check_layout_of_edits();
  void check_disk_numbers();
  void index_claims();
  void plan_image(std::size_t image);
  void plan_file(std::size_t image, const SlotModel& slot);
  bool check_size(const Refusal& file);
  bool check_room(std::size_t image, const SlotModel& slot, const Refusal& file);
  bool map_write(const PlannedImage& image, const SlotModel& slot, const Refusal& file,
                 Write& write);
  void apply(std::size_t write, const std::uint8_t* bytes);
  void put(std::size_t write, Span span, const std::uint8_t* bytes);
  void read_original(const PlannedImage& image, const SlotModel& slot, std::uint8_t* out) const;
  const std::string& path_of(std::size_t image, int slot) const;
  void refuse(const Refusal& refusal);

  // The read-back.
  void read_back();
  bool read_back_image(std::size_t image);
  bool reads_as_written(const GameDisk& after, const SlotModel& now, const Write& write);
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
  std::vector<std::vector<std::string>> paths_;  // by image, then slot number
  /// Where every used slot's bytes lie, by offset: (span, image, slot).
  std::vector<std::tuple<Span, std::size_t, int>> claims_;
  std::vector<Write> writes_;
  /// Who wrote each byte written last, as runs that do not overlap: offset -> (end, write).
  std::map<std::int64_t, std::pair<std::int64_t, std::size_t>> written_by_;
  SavedBytes originals_;  // the bytes writes put others over, where other slots read them
  EditedFile edited_;
  std::vector<std::uint8_t> old_bytes_, new_bytes_;
  std::set<std::tuple<int, std::string, int>> refused_;  // image, file, and rule if no file
  std::vector<Victim> victims_;
};

}  // namespace talvenrode

#endif  // INSERT_PLANNER_H
