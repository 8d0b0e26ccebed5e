#ifndef GAME_PATCH_KEPT_FILES_H
#define GAME_PATCH_KEPT_FILES_H

// The files of a disk that a patch does not change, as a manifest of version 2 lists them
// (their slots, sizes and CRC-32s), so that carrying the patch over to another dump can
// name each that differs there.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game_patch/disk_facts.h"

namespace talvenrode {

/// A used slot of the source that the patch keeps. Where it lies is not kept.
struct KeptFile {
  int slot = 0;
  int size = 0;
  bool written = false;  // extraction writes a file for it; else crc32 means nothing
  std::uint32_t crc32 = 0;
};

/// The used slots of `image`, a disk of the game, that are not in `changed`, in slot order.
std::vector<KeptFile> kept_files(const ImageFacts& image, const std::set<int>& changed);

/// A slot the patch does not change whose file the dump holds otherwise than the source.
struct KeptFileDifference {
  int slot = 0;
  SlotSide source;  // unused: the source has no file there
  SlotSide dump;    // unused: the dump has no file there
};

/// The slots not in `listed` whose files differ between the source's `kept` and `dump`
/// (of the same disk number), in slot order.
std::vector<KeptFileDifference> kept_file_differences(const std::vector<KeptFile>& kept,
                                                      const ImageFacts& dump,
                                                      const std::set<int>& listed);

}  // namespace talvenrode

#endif  // GAME_PATCH_KEPT_FILES_H
