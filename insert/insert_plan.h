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
///     no byte of another used slot's file nor of the catalogue track;
///  3. every sector its run reads from the start of its start track on is on the disk,
///     holds as many data bytes as the read takes from it, and lies within its image;
///  4. once every file is written, each one reads back as written, every other used slot
///     reads as before (the same bytes, as much of it readable), and the catalogue
///     differs only in the size fields of the files written;
///  5. in the flat layout, no two disks of the game share a disk number, whose files
///     would have the same names.
///
/// Before any of them, what the edit directory holds is compared with the paths read
/// (edit_layout.h). A refused file is refused once, however many files it collides with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
};

/// A file that will be written back. Kept small, as there may be one for every file.
struct FileChange {
  int image = -1;
  int disk_number = 0;
  int slot = -1;
  int old_size = 0;
  int new_size = 0;

  /// Where the file lies in `layout`, as EditedFiles names it.
  std::string path(Layout layout) const { return output_path(layout, image, disk_number, slot); }
};

/// A file that could not be read.
struct ReadFailure {
  std::string path;                    // as EditedFiles names it; empty for the root itself
  int error = 0;                       // errno-style; 0 when `kind` is what is wrong
  FileKind kind = FileKind::kRegular;  // what stands there when it is no regular file
};

struct InsertPlan {
  std::vector<FileChange> changes;  // in the order of images and slots
  int unchanged = 0;                // files there that equal what extraction gives
  int absent = 0;                   // used slots with no file there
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
