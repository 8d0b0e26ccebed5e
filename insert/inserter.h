#ifndef INSERT_INSERTER_H
#define INSERT_INSERTER_H

/// Putting edited files back
/// =========================
///
/// A catalogued file lies in the run of sector data that extraction reads for it: from
/// sector 1 of its start track through sector 5, then on with sector 1 of the next track
/// index, and so on. Positions in that run are counted across the whole disk as
/// track * 5120 + offset into the track's data, so every file, and the catalogue on track
/// 79, has its place on one line. A file's room is its old size rounded up to whole
/// 256-byte units, which is where the next file may start at the earliest.
///
/// An edited file is written back only if all of these hold, and either every changed
/// file is written or none is:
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

#include "extract/extractor.h"
#include "insert/edit_layout.h"
#include "insert/edited_files.h"

namespace talvenrode {

inline constexpr int kMaxFileSize = 0xFFFF;

struct InsertOptions {
  Layout layout = Layout::kImageDirectories;  // where the edited files lie, as extracted
  bool grow = false;                          // whether a file may run on beyond its room
};

/// Why a file, or a disk, is refused.
enum class RefusalKind {
  kEmpty,                // rule 1: a size of 0 would mark the slot empty
  kTooLarge,             // rule 1: more than a size field can say
  kNoRoom,               // rule 2: larger than its room, and growing is not allowed
  kOverwritesFile,       // rules 2 and 4: its bytes would land on the files `others`
  kOverwritesCatalogue,  // rules 2 and 4: its bytes would land on the catalogue alone
  kMissingSector,        // rule 3: the disk has no sector `track`/`sector`
  kShortSector,          // rule 3: that sector holds `length` of the `needed` bytes
  kOutsideImage,         // rule 3: that sector's data lies outside the file's image
  kReadsBackWrong,       // rule 4: written, it would not extract as written
  kChangesFile,          // rule 4: `path`, not written, would not extract as before
  kChangesCatalogue,     // rule 4: image `image`'s catalogue would change beyond sizes
  kSameDiskNumber,       // rule 5: images `other_image` and `image` are both disk `disk_number`
};

/// As many of the files a write would overwrite as a refusal names; the rest are counted.
inline constexpr std::size_t kOthersNamed = 2;

struct Refusal {
  RefusalKind kind = RefusalKind::kEmpty;
  std::string path;        // the file refused, as EditedFiles names it; empty for an image
  int image = -1;          // the image it is on, counted from 0
  std::uint64_t size = 0;  // the file's new size
  int room = 0;            // kNoRoom: its room, the largest size it may have in place
  int free_after = 0;      // kNoRoom: free bytes after its room that growing could take
  /// The overwrite kinds: the first few files whose bytes the write would land on, in
  /// slot order, and how many more there are; whether it lands on the catalogue too; and
  /// how many of its bytes land on any of them.
  std::vector<std::string> others;
  int more = 0;
  bool catalogue = false;
  std::int64_t overlap = 0;
  int track = -1;  // the sector kinds: the sector at fault
  int sector = -1;
  int length = 0;          // kShortSector: the sector's data length
  int needed = 0;          // kShortSector: the bytes the run takes from it
  int other_image = -1;    // kSameDiskNumber: the earlier image with that number
  int disk_number = 0;     // kSameDiskNumber
  std::string image_name;  // kSameDiskNumber: the names of both images
  std::string other_image_name;
};

/// A file that will be written back.
struct FileChange {
  std::string path;
  int image = -1;
  int slot = -1;
  int old_size = 0;
  int new_size = 0;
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
  /// The new D88 file: the input with the changes made. Valid when ok().
  std::vector<std::uint8_t> output;

  bool ok() const { return refusals.empty() && failures.empty() && !layout.mismatched; }
};

/// Works out what putting `edits` back into the D88 file of `size` bytes at `d88` makes
/// of it, and checks every rule. Reads nothing but `edits`, and writes nothing.
InsertPlan plan_insert(const std::uint8_t* d88, std::size_t size, EditedFiles& edits,
                       const InsertOptions& options);

}  // namespace talvenrode

#endif  // INSERT_INSERTER_H
