#ifndef INSERT_REFUSAL_H
#define INSERT_REFUSAL_H

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace talvenrode {

/// Why a file, or a disk, is refused: the rule it breaks.
enum class RefusalKind {
  kEmpty,                // rule 1: a size of 0 would mark the slot empty
  kTooLarge,             // rule 1: more than a size field can say
  kNoRoom,               // rule 2: larger than its room, and growing is not allowed
  kOverwritesFile,       // rules 2 and 4: its bytes would land on other files
  kOverwritesCatalogue,  // rules 2 and 4: its bytes would land on the catalogue alone
  kMissingSector,        // rule 3: the disk has no such sector
  kShortSector,          // rule 3: that sector holds fewer bytes than the run takes
  kOutsideImage,         // rule 3: that sector's data lies outside the file's image
  kReadsBackWrong,       // rule 4: written, it would not extract as written
  kChangesFile,          // rule 4: not written, it would not extract as before
  kChangesCatalogue,     // rule 4: the image's catalogue would change beyond the entries
  kSameDiskNumber,       // rule 5: two images are the same disk number
  kNoFreeRun,            // rule 6: no run of free units is long enough to place it in
  kNoSuchSlot,           // rule 7: its name is of a slot past the catalogue's last
  kEntryNotBlank,        // rule 7: its slot is empty, but its entry holds a place
};

/// As many of the files a write would overwrite as a refusal names; the rest are counted.
inline constexpr std::size_t kOthersNamed = 2;

/// kNoRoom: what the file may have where it lies.
struct RoomFigures {
  int room = 0;       // the largest size it may have in place
  int grow_room = 0;  // the largest size --grow finds room for
};

/// The overwrite kinds: the first few files whose bytes the write would land on, in slot
/// order, and how many more there are; whether it lands on a catalogue too, and whose and
/// where; and how many of its bytes land on any of them.
struct Overwrites {
  std::vector<std::string> others;
  int more = 0;
  bool catalogue = false;
  /// With `catalogue`: the image whose catalogue it is (the first the write lands on), and
  /// the track of the written disk whose data holds the bytes it lands on there, or -1.
  int catalogue_image = -1;
  int catalogue_track = -1;
  std::int64_t overlap = 0;
};

/// The sector kinds: the sector at fault.
struct SectorFault {
  int track = -1;
  int sector = -1;
  int holds = 0;   // kShortSector: the bytes it holds
  int needed = 0;  // the bytes the run takes from it
  /// kOutsideImage: where its data lies within the image, but another image lies there
  /// too, that image; -1 where it lies outside the image's bytes.
  int other_image = -1;
};

/// kSameDiskNumber: the earlier image with the number, and both names.
struct SameDiskNumber {
  int other_image = -1;
  int disk_number = 0;
  std::string image_name;
  std::string other_image_name;
};

/// kNoFreeRun: what the file needs, and the longest run of free units it could have had.
struct FreeRunFigures {
  int units = 0;           // the units it needs, in a row
  int largest = 0;         // the bytes of the longest run a file could be placed in; 0: none
  int largest_track = -1;  // where that run begins: its track and offset into the track
  int largest_offset = 0;
  bool reserved = false;  // tracks were kept out of reach
};

/// kNoSuchSlot, kEntryNotBlank: the slot its name gives, and for kEntryNotBlank the place
/// its entry holds.
struct EmptySlot {
  int slot = 0;
  int track = 0;
  int offset = 0;  // in bytes
};

/// What would let a refused file through where nothing else about it changes, for those
/// refused for want of room (kNoRoom past its --grow room, the overwrite kinds) and for
/// kNoFreeRun under reserved tracks: worked out by placing the refused files as
/// --relocate would, in the same order, with and without the reserved tracks.
struct WayOut {
  enum class Kind {
    kNone,         // nothing is said: no rule of room, or a fault only the write finds
    kRelocate,     // --relocate would place it at `track`, `offset`
    kDropReserve,  // only without the reserved tracks would it be placed, at `track`, `offset`
    kNoRun,        // no run would hold it, even so: the longest is `largest` bytes (0: none)
  };
  Kind kind = Kind::kNone;
  int track = -1;
  int offset = 0;  // into the track, in bytes
  int largest = 0;
  int largest_track = -1;
  int largest_offset = 0;
};

/// A refusal: what every one says (the file, its image, its new size, the rule), and the
/// figures of its own rule.
struct Refusal {
  RefusalKind kind = RefusalKind::kEmpty;
  std::string path;        // the file refused, as EditedFiles names it; empty for an image
  int image = -1;          // the image it is on, counted from 0
  std::uint64_t size = 0;  // the file's new size
  std::variant<std::monostate, RoomFigures, Overwrites, SectorFault, SameDiskNumber, FreeRunFigures,
               EmptySlot>
      figures;
  WayOut way_out;

  const RoomFigures& room() const { return std::get<RoomFigures>(figures); }
  const Overwrites& overwrites() const { return std::get<Overwrites>(figures); }
  const SectorFault& sector() const { return std::get<SectorFault>(figures); }
  const SameDiskNumber& same_disk_number() const { return std::get<SameDiskNumber>(figures); }
  const FreeRunFigures& free_run() const { return std::get<FreeRunFigures>(figures); }
  const EmptySlot& empty_slot() const { return std::get<EmptySlot>(figures); }
};

}  // namespace talvenrode

#endif  // INSERT_REFUSAL_H
