#ifndef GAME_PATCH_WRITTEN_CHANGES_H
#define GAME_PATCH_WRITTEN_CHANGES_H

/// What a patch wrote
/// ==================
///
/// The changes between the D88 file a patch was applied to and the one it made, read from
/// both, never taken from the manifest: `patch apply` names these and no others.
///  - Files: each slot of a disk of the game whose file (as extraction writes it) or
///    whose place differs, or that is used on one side only, as a manifest of the pair
///    lists them (list_file_changes, which `patch create` uses too). A disk that is a
///    disk of the game on one side only has its files added or removed.
///  - Other changes, from the comparison that `talvenrode diff` prints
///    (compare/d88_diff.h): each header field; an image's bytes outside every file of
///    either side and outside the entries of the files named (free bytes, the catalogue
///    besides those entries, other records; every byte of an image that is not a disk of
///    the game); an image on one side only; and bytes outside every image.
/// And where a manifest does not describe these (manifest_mismatches).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/d88_diff.h"
#include "game_patch/disk_facts.h"
#include "game_patch/manifest.h"

namespace talvenrode {

/// Image `index` of `images` where it is a disk of the game, else null.
const ImageFacts* game_disk_facts(const std::vector<ImageFacts>& images, std::size_t index);

/// The files that differ from `before` to `after`, by image and slot, as a manifest lists
/// them; `unchanged` counts the used slots of `after` whose file and place stay.
void list_file_changes(const std::vector<ImageFacts>& before, const std::vector<ImageFacts>& after,
                       std::vector<ManifestFile>& files, int& unchanged);

/// A change outside the files.
struct OtherChange {
  enum class Kind {
    kName,  // a header field: `before` and `after`
    kWriteProtect,
    kMediaType,
    kSize,
    kDisk,           // a disk of the game on one side only, or of another number
    kRest,           // bytes of the image outside the files and their entries
    kImageAdded,     // an image on the written side only
    kImageRemoved,   // on the read side only
    kOutsideImages,  // bytes that no image holds, or the same disks stored otherwise
  };
  Kind kind = Kind::kOutsideImages;
  int image = 0;
  ImageSide before, after;
};

struct WrittenChanges {
  std::vector<ManifestFile> files;  // by image, then slot
  int unchanged = 0;
  std::vector<OtherChange> others;  // by image, each in the order of Kind; then kOutsideImages
  int error = 0;                    // a read failed (memory ran out): the errno-style reason

  bool none() const { return files.empty() && others.empty(); }
};

/// The changes from the D88 file `before` (`before_facts` read from it with
/// read_disk_facts) to `after`.
WrittenChanges written_changes(const std::uint8_t* before, std::size_t before_size,
                               const std::vector<ImageFacts>& before_facts,
                               const std::uint8_t* after, std::size_t after_size,
                               const std::vector<ImageFacts>& after_facts);

/// Where a manifest does not describe what its patch wrote.
struct ManifestMismatch {
  enum class Kind {
    kNotListed,  // written.files[written] changed, and the manifest does not list it
    kNotMade,    // manifest.files[file] is listed, and did not change
    kOtherwise,  // both: the manifest gives other sizes, CRC-32s or places
  };
  Kind kind = Kind::kNotListed;
  std::size_t file = 0;     // into the manifest's files, but for kNotListed
  std::size_t written = 0;  // into the written files, but for kNotMade
};

/// Where `manifest` does not describe `written`. Applied to another dump than the patch's
/// source (`other_dump`), a listed file's side before is the dump's, not the manifest's,
/// and is not compared, and a listed file the dump already holds as the patch makes it
/// does not change: `dump` holds that dump's facts.
std::vector<ManifestMismatch> manifest_mismatches(const Manifest& manifest,
                                                  const WrittenChanges& written, bool other_dump,
                                                  const std::vector<ImageFacts>& dump);

/// The changes of `written` outside the files that the patch, applied to another dump
/// than its source, may not make: where the manifest cannot tell the dump's bytes from
/// the source's, they may be the dump's own (a save area). Those are the bytes outside
/// the files of an image whose bytes there differ from the source's (by `rest_crc32`),
/// images added or removed (but an image added where the dump's `dump_size` bytes end,
/// `made` holding the result's facts), and bytes outside every image, of which the
/// manifest knows nothing. Header fields are single values the dump's header holds as the source's
/// does, and are not among them: they are named.
std::vector<OtherChange> unsafe_on_other_dump(const Manifest& manifest,
                                              const std::vector<ImageFacts>& dump,
                                              std::size_t dump_size,
                                              const std::vector<ImageFacts>& made,
                                              const WrittenChanges& written);

}  // namespace talvenrode

#endif  // GAME_PATCH_WRITTEN_CHANGES_H
