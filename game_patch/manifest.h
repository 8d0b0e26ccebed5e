#ifndef GAME_PATCH_MANIFEST_H
#define GAME_PATCH_MANIFEST_H

/// The manifest of a patch
/// =======================
///
/// A patch made here carries in its metadata one JSON document, on one line, in UTF-8,
/// that says what the patch does in the game's terms (other BPS patchers ignore it):
///
///   {"format": "talvenrode-patch", "version": 1,
///    "source": {"size": 416688, "crc32": "0a7e55f0"},
///    "target": {"size": 416688, "crc32": "5e6f7a8b"},
///    "images": [{"index": 0, "offset": 0, "size": 416688, "media": 0, "write_protect": 0,
///                "name_hex": "54414c56454e524f44452031",
///                "game_disk": true, "disk_number": 1,
///                "kept_files_crc32": "1c291ca3", "rest_crc32": "77a0b1c2"},
///               {"index": 1, ..., "game_disk": false, "why": "label differs",
///                "rest_crc32": "..."}],
///    "files": [{"image": 0, "slot": 26, "name": "FILE001A",
///               "before": {"size": 291, "crc32": "1c291ca3"},
///               "after": {"size": 300, "crc32": "0a7e55f0"}},
///              {"image": 0, "slot": 27, "name": "FILE001B",
///               "before": {"track": 12, "offset": 7168, "size": 80, "crc32": "77a0b1c2"},
///               "after": {"track": 40, "offset": 0, "size": 80, "crc32": "77a0b1c2"}}]}
///
/// - `source` and `target` are the sizes and CRC-32s the patch's own header and trailer
///   give; a manifest that says otherwise is not read.
/// - `images` are the source's, in order, with their header fields as `list --json` gives
///   them, the name as its bytes only (decoding it would depend on the platform's code
///   page, and the same pair must give the same manifest everywhere); `kept_files_crc32` covers the
///   files of the disk that the patch does not change and `rest_crc32` every byte of the image that
///   neither those fields nor any file or catalogue entry hold (disk_facts.h says how), so that
///   `apply` can tell what of another dump differs from the source where the patch does not look.
/// - `files` are the slots whose file or catalogue entry the patch changes, by image and
///   slot, with their size and the CRC-32 of what extraction writes before and after;
///   `before` or `after` is null where the slot is unused, `crc32` null where nothing of
///   the file can be read. Where the file lies (its start track and the offset into it)
///   is given only where it moves, and for a file the patch adds or removes: a manifest
///   of every file of 64 disks stays a few megabytes. `name` is its output name on the
///   source's disk (the target's, for a file the patch adds). Where the bytes a file
///   takes after, beyond its room before, are not all free in the source (landing.h),
///   `"lands_on": {"size": 1024, "crc32": "..."}` after `after` gives how many they are
///   and the CRC-32 of what the source holds there, in the file's order.
/// CRC-32s are 8 lowercase hexadecimal digits. The keys come in this order and there is no
/// space between them, so the same pair of D88 files always gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game_patch/disk_facts.h"
#include "game_patch/kept_files.h"

namespace talvenrode {

inline constexpr char kManifestFormat[] = "talvenrode-patch";
/// Version 2 adds, to each disk of the game, `kept_files`: the slot, size and CRC-32 of
/// each file the patch does not change, `[{"slot": 3, "size": 100, "crc32": "..."}]`
/// (`crc32` null where nothing of it can be read). A manifest of version 1 is still read.
inline constexpr int kManifestVersion = 2;

/// No manifest lists more files than 64 images of 512 slots hold.
inline constexpr std::size_t kMostManifestFiles = 64 * 512;
/// Nor is one longer than this: 64 disks of 512 files, every file moved, each size and
/// CRC-32 at its widest, take 5,999,144 bytes (tests/game_patch_test.cpp holds it).
inline constexpr std::size_t kMostManifestSize = 16 * 1024 * 1024;

struct ManifestImage {
  ImageHeader header;
  std::uint32_t kept_files_crc = 0;  // of a disk of the game
  std::uint32_t rest_crc = 0;
  /// Of a disk of the game, in a manifest of version 2 on: the files the patch keeps.
  bool has_kept_files = false;
  std::vector<KeptFile> kept_files;
};

struct ManifestFile {
  int image = 0;
  int slot = 0;
  std::string name;  // "FILE001A"
  SlotSide before, after;
  /// Whether the places of `before` and `after` are known: a manifest read back says
  /// them only where they differ.
  bool placed = true;
  /// What the source holds where `after` lies beyond the room of `before`, where that is
  /// not all free (landing.h): how many bytes, and their CRC-32.
  struct LandsOn {
    bool recorded = false;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
  } lands_on{};

  /// Where extract writes it without --flat: "000/FILE001A".
  std::string path() const;
};

struct Manifest {
  std::uint64_t source_size = 0;
  std::uint32_t source_crc = 0;
  std::uint64_t target_size = 0;
  std::uint32_t target_crc = 0;
  std::vector<ManifestImage> images;  // by index
  std::vector<ManifestFile> files;    // by image, then slot
};

/// The manifest as the patch's metadata holds it.
std::string manifest_text(const Manifest& manifest);

enum class ManifestRead {
  kNone,          // the metadata is not a manifest of this format: empty, or another's
  kRead,          // `manifest` holds it
  kLaterVersion,  // a manifest of a version this does not know (`version`)
  kUnreadable,    // it says it is one, but it is not as this format says (`why`)
  kTooLarge,      // longer than kMostManifestSize, or holding more than a manifest of
                  // kMostManifestFiles files does, and set aside unread (`why`)
};

struct ManifestReading {
  ManifestRead state = ManifestRead::kNone;
  Manifest manifest;
  std::int64_t version = 0;
  std::string why;
};

/// Why `metadata` holds more than any manifest, or "" where it does not: it is longer than
/// kMostManifestSize, or holds more values, files or images than the largest manifest.
/// One look at each byte, and nothing is built: what read_manifest asks before it parses.
std::string manifest_excess(const std::string& metadata);

/// Reads the metadata of a patch as a manifest. Any text is read at a cost bounded by its
/// size and by what the largest manifest needs: metadata of a manifest_excess is not
/// parsed; nesting is refused past a few levels, and every count, index and size is
/// checked.
ManifestReading read_manifest(const std::string& metadata);

}  // namespace talvenrode

#endif  // GAME_PATCH_MANIFEST_H
