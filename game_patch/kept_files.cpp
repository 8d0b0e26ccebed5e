/*
 * Lists the used slots a patch leaves alone, and compares such a list with another dump by size,
 * written state and CRC-32; a slot used on one side only counts as a difference.
 */
#include "game_patch/kept_files.h"

#include <algorithm>

namespace talvenrode {

std::vector<KeptFile> kept_files(const ImageFacts& image, const std::set<int>& changed) {
  std::vector<KeptFile> kept;
  for (const auto& [slot, side] : image.files) {
    if (changed.count(slot) == 0) kept.push_back({slot, side.entry.size, side.written, side.crc32});
  }
  return kept;
}

std::vector<KeptFileDifference> kept_file_differences(const std::vector<KeptFile>& kept,
                                                      const ImageFacts& dump,
                                                      const std::set<int>& listed) {
  std::vector<KeptFileDifference> out;
  std::set<int> seen;
  for (const KeptFile& file : kept) {
    seen.insert(file.slot);
    KeptFileDifference d;
    d.slot = file.slot;
    d.source.used = true;
    d.source.entry.size = file.size;
    d.source.written = file.written;
    d.source.crc32 = file.crc32;
    d.dump = dump.file(file.slot);
    if (!d.dump.same_file(d.source)) out.push_back(d);
  }
  // Finds slots that the dump uses and `kept` lacks; `d.source` stays unused to say so.
  for (const auto& [slot, side] : dump.files) {
    if (seen.count(slot) != 0 || listed.count(slot) != 0) continue;
    KeptFileDifference d;
    d.slot = slot;
    d.dump = side;
    out.push_back(d);
  }
  // The loops append separately: kept slots 2 and 9 followed by an extra slot 5 would otherwise
  // come out as 2, 9, 5.
  std::sort(out.begin(), out.end(), [](const KeptFileDifference& a, const KeptFileDifference& b) {
    return a.slot < b.slot;
  });
  return out;
}

}  // namespace talvenrode
