/*
 * Builds the phrases about patches that several messages share: a size with its CRC-32, the place
 * of a slot, and a line for each file a manifest changes. change_line compares the two sides of a
 * file and calls slot_place where a position matters.
 */
#include "wording/patch_words.h"

#include "platform/path_text.h"
#include "view/numbers.h"

namespace talvenrode::wording {

std::string bytes_and_crc(std::uint64_t size, std::uint32_t crc) {
  return counted(size, "byte", "bytes") + " with CRC-32 " + hex32(crc);
}

std::string slot_place(const SlotSide& side) {
  return "track " + std::to_string(side.entry.start_track) + " offset " +
         grouped(static_cast<std::uint64_t>(side.entry.start_offset));
}

/// "000/FILE0003: 100 -> 90 bytes", with where it moves, or that it is added or removed,
/// in the words of insert's lines.
std::string change_line(const ManifestFile& file) {
  const SlotSide& before = file.before;
  const SlotSide& after = file.after;
  std::string text = shown_path(file.path()) + ": ";
  // This test comes first, so past it the old side is in use and its size and place can be shown.
  if (!before.used) {
    return text + counted(static_cast<std::uint64_t>(after.entry.size), "byte", "bytes") +
           ", added at " + slot_place(after) + "\n";
  }
  if (!after.used) {
    return text + "removed, " +
           counted(static_cast<std::uint64_t>(before.entry.size), "byte", "bytes") + "\n";
  }
  // The unit follows the second figure only, so the new size decides between "byte" and "bytes":
  // "5 -> 1 byte".
  text += grouped(static_cast<std::uint64_t>(before.entry.size)) + " -> " +
          counted(static_cast<std::uint64_t>(after.entry.size), "byte", "bytes");
  if (!before.same_place(after))
    text += ", moved from " + slot_place(before) + " to " + slot_place(after);
  return text + "\n";
}

std::string change_lines(const Manifest& manifest) {
  std::string text;
  for (const ManifestFile& file : manifest.files) text += change_line(file);
  return text;
}

}  // namespace talvenrode::wording
