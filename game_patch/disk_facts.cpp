#include "game_patch/disk_facts.h"

#include <algorithm>
#include <cerrno>

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "patch/crc32.h"

namespace talvenrode {
namespace {

/// Bytes of the D88 file, from `begin` up to `end`.
struct Range {
  std::int64_t begin, end;
};

// The header fields, as offsets into an image: the name (16 bytes and its NUL), then the
// write-protect flag, the media type and the size. The 9 reserved bytes between them are
// part of the rest, which tells a dump whose reserved bytes differ.
constexpr Range kNameField = {0x00, 0x11};
constexpr Range kFlagsAndSize = {0x1A, 0x20};

/// The file offset of byte `at` of the catalogue block, as `pieces` place its bytes.
std::int64_t catalogue_byte(const std::vector<Piece>& pieces, int at) {
  // Walks the pieces as one continuous block: with pieces of 100 and 156 bytes, byte 120 is byte
  // 20 of the second piece.
  for (const Piece& piece : pieces) {
    if (at < piece.length) return piece.file_offset + at;
    at -= piece.length;
  }
  // The pieces end before this byte, so it has no place in the file; the caller masks nothing for
  // it.
  return -1;
}

/// The CRC-32 of the bytes of [begin, end) that none of `masked` covers.
std::uint32_t crc_outside(const std::uint8_t* bytes, std::int64_t begin, std::int64_t end,
                          std::vector<Range>& masked) {
  std::sort(masked.begin(), masked.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::uint32_t crc = 0;
  std::int64_t at = begin;
  const auto take = [&](std::int64_t to) {
    if (at < to) crc = bps::crc32(bytes + at, static_cast<std::size_t>(to - at), crc);
    at = std::max(at, to);
  };
  for (const Range& range : masked) {
    if (range.end <= at) continue;
    if (range.begin >= end) break;
    take(std::max(at, range.begin));
    at = std::max(at, std::min(range.end, end));
  }
  take(end);
  return crc;
}

/// The slots, catalogue entries and rest of the game disk `info`, read through `d88`.
int read_game_disk(d88::D88File& d88, const ImageInfo& info, const ImageBounds& bounds,
                   GameDisk& disk, std::vector<std::uint8_t>& buffer, ImageFacts& facts,
                   std::vector<Range>& masked) {
  if (const int error = disk.build(d88, info, bounds)) return error;
  const std::vector<Piece>& catalogue = disk.catalogue_pieces();
  for (const SlotModel& slot : disk.slots()) {
    SlotSide side;
    side.used = true;
    side.entry = slot.entry;
    side.written = slot.read.written;
    if (side.written) {
      if (!disk.read_file(d88, slot, buffer, side.crc32)) {
        return d88.error() != 0 ? d88.error() : EIO;
      }
    }
    facts.files.emplace_back(slot.slot, side);
    for (const Piece& piece : disk.pieces(slot)) {
      masked.push_back({piece.file_offset, piece.file_offset + piece.length});
    }
    for (int at = entry_offset(slot.slot); at < entry_offset(slot.slot) + kEntrySize; ++at) {
      const std::int64_t offset = catalogue_byte(catalogue, at);
      if (offset >= 0) masked.push_back({offset, offset + 1});
    }
  }
  return 0;
}

}  // namespace

SlotSide ImageFacts::file(int slot) const {
  // The binary search relies on `files` being in slot order.
  const auto found = std::lower_bound(
      files.begin(), files.end(), slot,
      [](const std::pair<int, SlotSide>& file, int number) { return file.first < number; });
  return found != files.end() && found->first == slot ? found->second : SlotSide{};
}

int read_disk_facts(const std::uint8_t* bytes, std::size_t size, std::vector<ImageFacts>& images) {
  images.clear();
  d88::D88File d88;
  if (!d88.open_memory(bytes, size)) return d88.error() != 0 ? d88.error() : EIO;
  const ImageBounds bounds(d88);
  GameDisk disk;
  std::vector<std::uint8_t> buffer(kMaxFileSize);
  const auto file_size = static_cast<std::int64_t>(size);
  for (int i = 0; i < d88.image_count(); ++i) {
    ImageInfo info;
    if (const int error = read_image(d88, i, info)) return error;
    ImageFacts facts;
    facts.header = info;
    facts.catalogue = info.catalogue;

    const std::int64_t begin = std::clamp<std::int64_t>(info.offset, 0, file_size);
    const std::int64_t end = std::clamp<std::int64_t>(
        info.offset + std::max<std::int32_t>(info.size, 0), begin, file_size);
    std::vector<Range> masked = {{begin + kNameField.begin, begin + kNameField.end},
                                 {begin + kFlagsAndSize.begin, begin + kFlagsAndSize.end}};
    if (info.is_game_disk()) {
      if (const int error = read_game_disk(d88, info, bounds, disk, buffer, facts, masked)) {
        return error;
      }
    }
    facts.rest_crc = crc_outside(bytes, begin, end, masked);
    images.push_back(std::move(facts));
  }
  return 0;
}

std::uint32_t kept_files_crc(const ImageFacts& image, const std::set<int>& changed) {
  std::uint32_t crc = 0;
  for (const auto& [slot, side] : image.files) {
    if (changed.count(slot) != 0) continue;
    const std::uint8_t prefix[] = {static_cast<std::uint8_t>(slot & 0xFF),
                                   static_cast<std::uint8_t>(slot >> 8),
                                   static_cast<std::uint8_t>(side.entry.start_track),
                                   static_cast<std::uint8_t>(side.entry.start_offset / kUnit),
                                   static_cast<std::uint8_t>(side.entry.size & 0xFF),
                                   static_cast<std::uint8_t>(side.entry.size >> 8),
                                   static_cast<std::uint8_t>(side.written ? 1 : 0)};
    crc = bps::crc32(prefix, sizeof prefix, crc);
    if (side.written) crc = bps::crc32_combine(crc, side.crc32, side.entry.size);
  }
  return crc;
}

}  // namespace talvenrode
