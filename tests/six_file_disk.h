#ifndef TESTS_SIX_FILE_DISK_H
#define TESTS_SIX_FILE_DISK_H

// The disk of the game that the tests of insert and of patches put files back into: disk
// 1, with six files where their cases want them.
//   slot 0  track 3 at 0x0000,   300 bytes: room 512, then 1,536 free bytes
//   slot 1  track 3 at 0x0800, 1,000 bytes
//   slot 2  track 3 at 0x1300,   200 bytes: its room ends with the track; 2,048 free after
//   slot 3  track 4 at 0x0800,   100 bytes
//   slot 4  track 78 at 0x1000,  100 bytes: 768 free bytes after its room, then the catalogue
//   slot 5  track 10 at 0x0100, 3,000 bytes: sectors 1..3

#include <cstddef>
#include <string>

#include "testing/image_builder.h"

namespace six_file_disk {

inline const d88test::Bytes kFile0 = d88test::pattern(300, 1);
inline const d88test::Bytes kFile1 = d88test::pattern(1000, 2);
inline const d88test::Bytes kFile2 = d88test::pattern(200, 3);
inline const d88test::Bytes kFile3 = d88test::pattern(100, 4);
inline const d88test::Bytes kFile4 = d88test::pattern(100, 5);
inline const d88test::Bytes kFile5 = d88test::pattern(3000, 6);

inline d88test::GameDiskBuilder game_disk(const std::string& name = "TALVENRODE 1") {
  d88test::GameDiskBuilder disk;
  disk.name(name)
      .file(0, 3, 0x00, kFile0)
      .file(1, 3, 0x08, kFile1)
      .file(2, 3, 0x13, kFile2)
      .file(3, 4, 0x08, kFile3)
      .file(4, 78, 0x10, kFile4)
      .file(5, 10, 0x01, kFile5);
  return disk;
}

/// `bytes` with the byte at `at` inverted: an edit of one byte.
inline d88test::Bytes flipped(d88test::Bytes bytes, std::size_t at) {
  bytes[at] ^= 0xFF;
  return bytes;
}

}  // namespace six_file_disk

#endif  // TESTS_SIX_FILE_DISK_H
