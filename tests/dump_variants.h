#ifndef TESTS_DUMP_VARIANTS_H
#define TESTS_DUMP_VARIANTS_H

// One dump, and variants of it as other tools and players make them: for the tests of the
// identities, of verify and of dat. Image 0 is the disk of six files, image 1 is not a
// disk of the game.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "tests/six_file_disk.h"

namespace dump_variants {

using d88test::Bytes;

inline std::uint32_t get_le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// A track of sectors: ID (0, 0, 1, 1) of 256 bytes, which no catalogue reads.
inline Bytes other_image() {
  return d88test::ImageBuilder()
      .name("UTILITY")
      .track(0, d88test::TrackBuilder().sector(0, 0, 1, 1, d88test::pattern(256, 9)))
      .build();
}

/// The disk of six files, open to edits of its records.
inline d88test::ImageBuilder disk_image() { return six_file_disk::game_disk().image(); }

/// The dump: the disk of six files, then the other image.
inline Bytes dump(const Bytes& disk = disk_image().build()) {
  return d88test::concat({disk, other_image()});
}

/// `image` with `count` zero bytes before the records of track `track`, the track table
/// and the size field moved to match, as a tool that pads its tracks writes it.
inline Bytes with_gap_before(Bytes image, int track, std::uint32_t count) {
  const std::uint32_t start = get_le32(image, 0x20 + 4 * track);
  image.insert(image.begin() + start, count, 0);
  for (int t = 0; t < 164; ++t) {
    const std::uint32_t entry = get_le32(image, 0x20 + 4 * t);
    if (entry >= start) put_le32(image, 0x20 + 4 * t, entry + count);
  }
  put_le32(image, 0x1C, get_le32(image, 0x1C) + count);
  return image;
}

/// `image` with `count` zero bytes after its last record, counted in its size field.
inline Bytes padded(Bytes image, std::uint32_t count) {
  image.insert(image.end(), count, 0);
  put_le32(image, 0x1C, get_le32(image, 0x1C) + count);
  return image;
}

/// A variant of the dump, and what of its identities stays as the dump's.
struct Variant {
  const char* name;
  std::function<Bytes()> make;
  bool normalised_same;      // image 0's normalised identity; image 1's always stays
  const char* file_changed;  // the game file that changes, or null
  bool damaged;              // a data sector of image 0 has its status set
};

inline std::vector<Variant> variants() {
  using d88test::ImageBuilder;
  return {
      {"disk name changed", [] { return dump(six_file_disk::game_disk("ANOTHER NAME").build()); },
       true, nullptr, false},
      {"write-protect flag set",
       [] {
         Bytes bytes = dump();
         bytes[0x1A] = 0x10;
         return bytes;
       },
       true, nullptr, false},
      {"size field padded", [] { return dump(padded(disk_image().build(), 512)); }, true, nullptr,
       false},
      {"track table with gaps", [] { return dump(with_gap_before(disk_image().build(), 4, 256)); },
       true, nullptr, false},
      {"tracks stored in another order",
       [] {
         ImageBuilder image = disk_image();
         image.write_first(79);
         return dump(image.build());
       },
       true, nullptr, false},
      {"records of a track reordered",
       [] {
         ImageBuilder image = disk_image();
         std::reverse(image.track_at(3).records().begin(), image.track_at(3).records().end());
         return dump(image.build());
       },
       true, nullptr, false},
      {"sector count written wrongly",
       [] {
         ImageBuilder image = disk_image();
         image.track_at(3).count(7);
         return dump(image.build());
       },
       true, nullptr, false},
      {"a save-like change outside every game file",
       [] {
         ImageBuilder image = disk_image();
         image.track_at(20).records()[0].data[0] ^= 0xFF;
         return dump(image.build());
       },
       false, nullptr, false},
      {"one byte of one game file changed",
       [] {
         ImageBuilder image = disk_image();
         image.track_at(3).records()[0].data[5] ^= 0xFF;  // slot 0's sixth byte
         return dump(image.build());
       },
       false, "000/FILE0000", false},
      {"a sector's status set",
       [] {
         ImageBuilder image = disk_image();
         image.track_at(20).records()[0].status = 0x10;
         return dump(image.build());
       },
       false, nullptr, true},
  };
}

}  // namespace dump_variants

#endif  // TESTS_DUMP_VARIANTS_H
