#ifndef INSERT_INSERT_PLAN_H
#define INSERT_INSERT_PLAN_H

/// Putting edited files back
/// =========================
///
/// Where a file lies, its room and how far it may grow are the disk model's
/// (disk/game_disk.h): the rules below are checks on it. An edited file is written back
/// only if all of these hold, and either every changed file is written or none is:
///  1. its size is 1..65,535 bytes;
///  2. it fits its room, or, when growing is allowed, what it takes beyond its room holds
///     no byte of another used slot's file nor of the catalogue track; when relocating,
///     a file that does neither is placed instead (rule 6);
///  3. every sector its run reads from the start of its start track on is on the disk,
///     holds as many data bytes as the read takes from it, and lies within its image;
///  4. once every file is written, each one reads back as written, every other used slot
///     reads as before (the same bytes, as much of it readable), and the catalogue
///     differs only in the entries of the files written: the size field of a file written
///     where it lies, the whole entry of one placed;
///  5. in the flat layout, no two disks of the game share a disk number, whose files
///     would have the same names;
///  6. a file placed goes to the first run of 256-byte units, in the order a read of the
///     game's data goes (track by track from track 0, sectors 1..5), that holds it and
///     whose every unit
///       - is free whole in the map's sense (disk/disk_map.h: free_units): no entry
///         claims a byte of it, no catalogue (of the disk, or of any disk modelled with
///         it) is read from it, the disk has all of it, and it holds one filler byte only;
///       - lies on tracks 0..78, on a track not reserved, in a sector whose status and
///         deleted mark are 0, within its image;
///       - holds no byte that a used slot of any disk is read from (records may lie in
///         the data of others, and tracks of one image in another), nor one that a file
///         written in the same plan takes;
///     and every sector of its first unit's track before that unit is whole, as a read
///     takes them all. Per image the files written where they lie go first, then those
///     placed, in slot order, each taking the first run that fits;
///  7. with adding, a file at the path of an empty slot of its disk is placed so, and the
///     slot's entry filled; the slot must be one of the catalogue's 512, and its entry
///     all zeros.
///
/// Before any of them, what the edit directory holds is compared with the paths read
/// (edit_layout.h). A refused file is refused once, however many files it collides with.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/catalogue.h"
#include "disk/free_space.h"
#include "disk/layout.h"
#include "insert/edit_layout.h"
#include "insert/edited_files.h"
#include "insert/refusal.h"
#include "platform/contents.h"
#include "platform/file_kind.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

struct InsertOptions {
  Layout layout = Layout::kImageDirectories;  // where the edited files lie, as extracted
  bool grow = false;                          // whether a file may run on beyond its room
  bool relocate = false;  // whether a file that does not fit where it lies is placed anew
  bool add = false;       // whether files at the paths of empty slots are placed and listed
  std::bitset<kPlacementTracks> reserved;  // tracks no file is placed on
};

/// Where a file written goes.
enum class Placement : std::uint8_t {
  kInPlace,  // where it lies
  kMoved,    // it did not fit where it lay, and was placed in free space
  kAdded,    // it is new to its slot, and was placed in free space
};

/// A file that will be written back. Kept small, as there may be one for every file.
struct FileChange {
  int image = -1;
  int disk_number = 0;
  int slot = -1;
  int old_size = 0;  // 0 for a file added
  int new_size = 0;
  Placement placement = Placement::kInPlace;
  /// kMoved: growing was not allowed, and would have let it stay where it lies.
  bool could_grow = false;
  std::uint8_t old_track = 0;  // kMoved: where it lay; the offset in bytes
  std::uint16_t old_offset = 0;
  std::uint8_t track = 0;  // where it is written; the offset in bytes
  std::uint16_t offset = 0;

  /// Where the file lies in `layout`, as EditedFiles names it.
  std::string path(Layout layout) const { return output_path(layout, image, disk_number, slot); }
};

/// A file that could not be read.
struct ReadFailure {
  std::string path;                    // as EditedFiles names it; empty for the root itself
  int error = 0;                       // errno-style; 0 when `kind` is what is wrong
  FileKind kind = FileKind::kRegular;  // what stands there when it is no regular file
  bool written = false;  // it is the file the command writes its output to, so it is not read
};

struct InsertPlan {
  /// In the order written: per image in turn, the files written where they lie in slot
  /// order, then those placed in slot order.
  std::vector<FileChange> changes;
  int unchanged = 0;  // files there that equal what extraction gives
  int absent = 0;     // used slots with no file there
  /// What the edit directory holds against what is read: files whose names are output
  /// names but that are not read (left out, in name order), or, when none is read, the
  /// files of another layout, which refuse the whole plan.
  LayoutCheck layout;
  std::vector<Refusal> refusals;  // one per refused file, or image
  std::vector<ReadFailure> failures;
  int input_error = 0;  // errno-style: reading the D88 file failed, and nothing is known

  bool ok() const {
    return refusals.empty() && failures.empty() && !layout.mismatched && input_error == 0;
  }
};

/// Reads every image of the file `d88` has open (its headers and all its records say
/// lie) into `held`, once, and makes `d88` read those bytes from there. Returns 0, or
/// the reason they could not be read. The bytes past them stay where they are.
int hold_images(d88::D88File& d88, std::vector<std::uint8_t>& held);

/// Works out what putting `edits` back into the D88 file that `d88` reads makes of it,
/// and checks every rule. `d88` reads its first `held.size()` bytes, every image, from
/// `held` (hold_images, or a file opened in memory on `held` itself), and the plan makes
/// its changes there: when the plan is ok(), `held` and the rest of the file are the new
/// D88 file (NewD88File); otherwise what `held` holds is of no use. Reads nothing but
/// `edits` and the D88 file, and writes nothing.
InsertPlan plan_insert(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
                       const InsertOptions& options);

/// The new D88 file, a piece at a time: the held bytes as a plan changed them, then the
/// rest of the file `d88` reads, in pieces of a megabyte. Once it is written, `d88` is
/// closed.
class NewD88File : public Contents {
 public:
  NewD88File(d88::D88File& d88, const std::vector<std::uint8_t>& held);

  std::uint64_t size() const override { return size_; }
  const std::uint8_t* piece(std::uint64_t offset, std::size_t& count, int& error) override;
  /// Closes the D88 file, which may be the one the new file replaces.
  void written() override;

 private:
  d88::D88File& d88_;
  const std::vector<std::uint8_t>& held_;
  std::uint64_t size_;
  std::vector<std::uint8_t> chunk_;
};

}  // namespace talvenrode

#endif  // INSERT_INSERT_PLAN_H
