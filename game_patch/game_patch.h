#ifndef GAME_PATCH_GAME_PATCH_H
#define GAME_PATCH_GAME_PATCH_H

/// Patches in the game's terms
/// ===========================
///
/// A patch made here is a plain BPS patch (patch/bps_format.h) whose metadata is its
/// manifest (manifest.h). Applying one to a D88 file goes in this order:
///  1. The patch is read without a source: its magic, its CRC-32, its header's numbers.
///     A patch at fault here is refused, whatever the source.
///  2. Its metadata is read as a manifest, where it is one; a manifest whose source or
///     target is not the header's is not used.
///  3. A source of the patch's size and CRC-32 gets its actions, and the target must have
///     the CRC-32 the patch says.
///  4. Any other source is refused when it is the patch's target already, when the patch
///     has no manifest to carry it over, or when its size differs from the patch's
///     source. Otherwise it is another dump of the same disks: the actions run on it, and
///     the result is kept only when every file the manifest lists lands on bytes the
///     dump holds for nothing else (landing.h) and reads back with its
///     size and CRC-32 after, every other used slot reads back as it did in the dump, and
///     each catalogue differs from the dump's only in the entries of the listed files, the
///     manifest describes what was written (written_changes.h), and nothing outside the
///     listed files changes that the manifest cannot tell from the dump's own bytes.
///     What of the dump differs from the patch's source, where the manifest can tell, is
///     said beside it.
/// In 3 and 4, what was written is read from the source and the target: a manifest that
/// does not describe it is warned of in 3 and refused in 4.
/// An action that runs past the end of either file, or a target of another size than the
/// patch says, is the patch's fault in 3 and 4 alike. Nothing is ever kept of a refusal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game_patch/disk_facts.h"
#include "game_patch/landing.h"
#include "game_patch/manifest.h"
#include "game_patch/written_changes.h"
#include "patch/bps_decode.h"

namespace talvenrode {

struct MadePatch {
  Manifest manifest;
  std::vector<std::uint8_t> patch;
  std::size_t metadata_size = 0;
  int unchanged = 0;  // used slots of the target whose file and entry the patch keeps
};

/// Makes the patch from the D88 file at `source` to the one at `target`, with its
/// manifest. Returns 0, EFBIG when either is larger than the encoder counts
/// (bps::kMaxEncodeSize), or the errno-style reason a read failed. Throws std::bad_alloc
/// when memory runs out.
int make_game_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                    std::size_t target_size, MadePatch& made);

/// Something of another dump that differs from the patch's source.
struct DumpDifference {
  enum class Kind {
    kName,  // header fields: `dump` against `source`
    kWriteProtect,
    kMediaType,
    kSize,
    kDisk,           // a disk of the game on one side only, or of another number
    kMissingImage,   // the dump has no image of this index
    kFile,           // a file the patch changes, manifest.files[file]: `dump_file`
    kKeptFiles,      // files the patch does not change (a manifest that does not list them)
    kKeptFile,       // one of them, at `slot`: `source_file` against `dump_file`
    kRest,           // bytes outside the header fields, files and catalogue entries
    kOutsideImages,  // nothing of the above, yet the dump's CRC-32 is another
  };
  Kind kind = Kind::kOutsideImages;
  int image = 0;
  std::size_t file = 0;
  ImageHeader source;  // the manifest's
  ImageHeader dump;
  SlotSide dump_file;
  int slot = -1;         // kKeptFile
  SlotSide source_file;  // kKeptFile: the manifest's
  /// A header field: the result has the dump's, not the patch's source's.
  bool kept = true;
};

/// Why the result of carrying a patch over to another dump is not kept.
struct DumpRefusal {
  enum class Kind {
    kFileDiffers,       // manifest.files[file] is not the source's in the dump, and does
                        // not read back as the patch makes it: `dump`, `result`
    kFileNotAsMade,     // it is the source's in the dump, yet reads back otherwise
    kOtherFileChanges,  // `path`, a used slot the patch does not list, would not read as
                        // it does in the dump: `dump`, `result`
    kCatalogueChanges,  // the catalogue of `image` would differ from the dump's beyond the
                        // entries of the listed files
    kNoLongerGameDisk,  // `image` is a disk of the game in the dump and not in the result
  };
  Kind kind = Kind::kCatalogueChanges;
  int image = 0;
  std::size_t file = 0;
  std::string path;  // "000/FILE0007"
  SlotSide dump, result;
};

enum class ApplyOutcome {
  kApplied,        // the source is the patch's: the target is as the patch makes it
  kCarried,        // another dump, which the patch was carried over to
  kRefused,        // another dump, and `refusals` say why the result is not kept
  kNotTheSource,   // another source, and the patch has no manifest to carry it over
  kOtherSize,      // another source, of another size than the patch's source
  kAlreadyTarget,  // the source is the patch's target already
  kPatchFault,     // the patch is refused (`bps.fault`): damaged, too large, or no memory
  kReadError,      // a D88 file could not be read (`error`)
};

struct GameApplyResult {
  ApplyOutcome outcome = ApplyOutcome::kPatchFault;
  /// The codec's result: the fault, the patch's header, the source's CRC-32, and the
  /// target, which is left only for kApplied and kCarried.
  bps::ApplyResult bps;
  ManifestReading manifest;
  std::vector<DumpDifference> differences;  // for kCarried and kRefused
  std::vector<DumpRefusal> refusals;        // for kRefused
  /// Where the patch has a manifest: what was written, read from the source and the
  /// target (for kApplied, kCarried and kRefused); where the manifest does not describe
  /// it (warned of for kApplied; for kRefused, each that `refusals` do not say already);
  /// and of another dump, the changes it may not make (for kRefused).
  WrittenChanges written;
  std::vector<ManifestMismatch> mismatches;
  std::vector<OtherChange> unsafe;
  LandingCheck landings;  // for kCarried and kRefused: where the listed files land on the dump
  int error = 0;

  bool ok() const { return outcome == ApplyOutcome::kApplied || outcome == ApplyOutcome::kCarried; }
};

/// The manifest of the patch whose header and trailer `info` holds: its metadata read as
/// one, and unreadable where it describes another source or target than the header.
ManifestReading read_patch_manifest(const bps::PatchInfo& info);

/// Applies the patch at `patch` to the D88 file at `source`, as above; on another dump,
/// with `relocate.relocate`, placing anew the files that may not land where the patch puts
/// them (landing.h).
GameApplyResult apply_game_patch(const std::uint8_t* patch, std::size_t patch_size,
                                 const std::uint8_t* source, std::size_t source_size,
                                 std::uint64_t max_target_size = bps::kDefaultMaxTargetSize,
                                 const RelocateOptions& relocate = {});

}  // namespace talvenrode

#endif  // GAME_PATCH_GAME_PATCH_H
