/*
 * Reads a disk's catalogue track into one block and converts its 4-byte entries to and from
 * CatalogueEntry. read_catalogue fills the block, then checks the label in it; entry() finds a
 * slot's bytes through entry_offset and leaves the decoding to decode_entry.
 */
#include "disk/catalogue.h"

#include <cstring>

#include "d88/byte_order.h"
#include "d88/d88_file.h"

namespace talvenrode {
namespace {

constexpr int kEntryTableOffset = 0x0B00;
constexpr int kLabelOffset = 0x1300;
constexpr int kDiskNumberOffset = 0x130F;
constexpr char kGameLabel[] = "TALVENRODE DISK";
// Without the terminator this is 15, so the comparison stops just before the disk number at
// 0x130F.
constexpr std::size_t kGameLabelLength = sizeof kGameLabel - 1;

}  // namespace

bool Catalogue::has_game_label() const {
  return std::memcmp(bytes_ + kLabelOffset, kGameLabel, kGameLabelLength) == 0;
}

int Catalogue::disk_number() const { return bytes_[kDiskNumberOffset]; }

CatalogueEntry Catalogue::entry(int slot) const {
  return decode_entry(bytes_ + entry_offset(slot));
}

CatalogueEntry decode_entry(const std::uint8_t* bytes) {
  return CatalogueEntry{bytes[0], bytes[1] * kUnit, d88::get_le16(bytes + 2)};
}

std::array<std::uint8_t, kEntrySize> encode_entry(const CatalogueEntry& entry) {
  // The casts keep only low bytes: size 0x1234 is stored as 0x34, 0x12, while 0x10000 would become
  // 0, an empty slot.
  return {static_cast<std::uint8_t>(entry.start_track),
          static_cast<std::uint8_t>(entry.start_offset / kUnit),
          static_cast<std::uint8_t>(entry.size), static_cast<std::uint8_t>(entry.size >> 8)};
}

int entry_offset(int slot) { return kEntryTableOffset + kEntrySize * slot; }

int size_field_offset(int slot) { return entry_offset(slot) + 2; }

int disk_number_offset() { return kDiskNumberOffset; }

DiskCheck read_catalogue(d88::D88File& d88, Catalogue& catalogue) {
  const int got = d88.read_sectors(kCatalogueTrack, first_data_sector(kCatalogueTrack),
                                   kDataSectors, catalogue.data(), kTrackDataSize);
  // Tested before the label, as a reused block may still hold an earlier image's bytes.
  if (got < kTrackDataSize) return DiskCheck::kCatalogueUnreadable;
  return catalogue.has_game_label() ? DiskCheck::kGameDisk : DiskCheck::kLabelDiffers;
}

}  // namespace talvenrode
