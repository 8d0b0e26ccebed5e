#ifndef GAME_PATCH_DISK_FACTS_H
#define GAME_PATCH_DISK_FACTS_H

// What a patch in the game's terms knows of a D88 file: per image its header fields,
// whether it is a disk of the game, and its used slots, each with its catalogue entry and
// the CRC-32 of the bytes extraction writes; and checksums of the parts of an image that
// no file names, so that two dumps can be told apart where a patch does not look.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "disk/catalogue.h"
#include "disk/image_info.h"

namespace talvenrode {

/// One side of a catalogue slot.
struct SlotSide {
  bool used = false;
  CatalogueEntry entry{};   // of a used slot
  bool written = false;     // extraction writes a file for it; else crc32 means nothing
  std::uint32_t crc32 = 0;  // of the entry.size bytes extraction writes

  /// Whether extraction gives the same file of both: the same size and bytes, or nothing
  /// of either. Where it lies is not compared.
  bool same_file(const SlotSide& other) const {
    return used == other.used &&
           (!used || (entry.size == other.entry.size && written == other.written &&
                      (!written || crc32 == other.crc32)));
  }
  bool same_place(const SlotSide& other) const {
    return !used || !other.used ||
           (entry.start_track == other.entry.start_track &&
            entry.start_offset == other.entry.start_offset);
  }
};

struct ImageFacts {
  ImageHeader header;
  /// Its catalogue block, of a disk of the game.
  Catalogue catalogue;
  /// Of a disk of the game, one per used slot, in slot order.
  std::vector<std::pair<int, SlotSide>> files;
  /// The CRC-32 of the image's bytes that neither its header fields (name, write-protect
  /// flag, media type, size) nor any used slot's file or catalogue entry hold, in order.
  std::uint32_t rest_crc = 0;

  /// Slot `slot`'s side: unused where the image has no such used slot.
  SlotSide file(int slot) const;
};

/// The images of the D88 file whose `size` bytes are at `bytes`, read with the disk model
/// as every command reads them, into `images`. Returns 0, or the errno-style reason a read
/// failed (memory ran out).
int read_disk_facts(const std::uint8_t* bytes, std::size_t size, std::vector<ImageFacts>& images);

/// The CRC-32 of the files of `image` whose slots are not in `changed`: for each, in slot
/// order, its slot number (2 bytes, little-endian), its 4 catalogue entry bytes, 1 if
/// extraction writes it or 0, then those bytes.
std::uint32_t kept_files_crc(const ImageFacts& image, const std::set<int>& changed);

}  // namespace talvenrode

#endif  // GAME_PATCH_DISK_FACTS_H
