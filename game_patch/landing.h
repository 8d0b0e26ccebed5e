#ifndef GAME_PATCH_LANDING_H
#define GAME_PATCH_LANDING_H

/// Where a patch's files land on another dump
/// ==========================================
///
/// A patch carried over to another dump puts each file it moves, adds or grows where it
/// put it in its source, and there the dump may hold something of its own: a save area, a
/// file the source did not have, a sector that is damaged. So before anything of the
/// result is kept, every byte that a listed file takes in the result beyond its own room
/// in the dump (its size rounded up to whole units where it lies there; none for a file
/// the dump has not) must be, in the dump,
///  - free in the map's sense (disk/disk_map.h), in a sector whose status and deleted mark
///    are 0 and whose data lies within its image; or
///  - as the patch's source holds it: where the bytes such a file takes in the source were
///    not all free (a file grown with --grow over bytes the source had, one put where a
///    removed file lay), the manifest gives how many they are and their CRC-32
///    (ManifestFile::lands_on), and the dump holds as many with the same CRC-32 there.
/// Whose a byte is counts every disk of the game in the dump, as tracks of one may lie in
/// the bytes of another. A file whose bytes may not land is refused, or, when relocating,
/// placed anew in the dump's free space by insert's placement (insert/insert_plan.h, rule
/// 6), with the patched file's bytes, as `insert --relocate` would put it there.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game_patch/manifest.h"
#include "insert/insert_plan.h"

namespace talvenrode {

/// What a byte of the dump is where a file would land on it.
struct LandedOn {
  enum class Kind {
    kFile,           // the file of `slot` of `image` (`path`) reads it
    kCatalogue,      // the catalogue of `image` lies there
    kDamagedSector,  // it is in track `track` sector `sector` of `image`, whose `status` or
                     // `deleted` mark is not 0
    kOutsideImage,   // it is in track `track` sector `sector` of `image`, whose data lies
                     // outside the image
    kData,           // no entry claims it, but it is not free: a save area, boot code...
    kNoDiskData,     // no disk of the game in the dump reads it
  };
  Kind kind = Kind::kData;
  int image = 0;
  int slot = 0;
  std::string path;  // kFile: "000/FILE0004"
  int track = 0;
  int sector = 0;
  int status = 0;
  int deleted = 0;
};

/// A listed file that may not land where the patch puts it on the dump.
struct LandingRefusal {
  std::size_t file = 0;  // manifest.files[file]
  /// What is there: of the bytes that may not be landed on, the first of the kind that
  /// matters most (a file, a catalogue, a damaged sector, outside an image, data, none),
  /// with how many bytes of the dump are that, and where the first of them lies in the
  /// result: its track and the offset into the track's data.
  LandedOn on;
  std::uint64_t bytes = 0;
  int track = 0;
  int offset = 0;
  std::uint64_t more = 0;    // the other bytes that may not be landed on
  bool source_free = false;  // the manifest says the source's bytes there are all free
  bool relocatable = false;  // the dump's disk has free space to place it in
};

/// A listed file placed anew in the dump's free space.
struct Relocation {
  std::size_t file = 0;  // manifest.files[file]
  FileChange change;     // as insert placed it, where it lay in the dump and where it goes
  int patch_track = 0;   // where the patch puts it: the track and the offset into it
  int patch_offset = 0;
};

struct RelocateOptions {
  bool relocate = false;                   // place anew each file that may not land
  std::bitset<kPlacementTracks> reserved;  // tracks no file is placed on
};

struct LandingCheck {
  std::vector<LandingRefusal> refusals;
  std::vector<Relocation> relocated;
  /// Why files that may not land could not be placed anew: insert's refusals of them,
  /// beside the refusals, which stay.
  std::vector<Refusal> placement;

  bool ok() const { return refusals.empty() && placement.empty(); }
};

/// Sets `lands_on` of each file of `manifest` whose bytes in the D88 file `target`, beyond
/// its own room in `source`, are not all free in `source`. Returns 0, or the errno-style
/// reason a read failed (memory ran out).
int record_landings(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                    std::size_t target_size, Manifest& manifest);

/// Checks where the files of `manifest` land in `result`, the patch carried over to
/// `dump`, into `landings`; with `options.relocate`, places anew those that may not, in
/// `result`, which is then the D88 file to keep where landings.ok(). Returns 0, or the
/// errno-style reason a read failed.
int check_landings(const Manifest& manifest, const std::uint8_t* dump, std::size_t dump_size,
                   std::vector<std::uint8_t>& result, const RelocateOptions& options,
                   LandingCheck& landings);

}  // namespace talvenrode

#endif  // GAME_PATCH_LANDING_H
