#ifndef COMPARE_D88_DIFF_H
#define COMPARE_D88_DIFF_H

/// How two D88 files differ, as data
/// ==================================
///
/// Images are paired by their index. Of each pair that differs it gives what differs:
///  - the header fields: name, write-protect flag, media type, recorded size, and whether
///    it is a disk of the game and which;
///  - of two disks of the game, each slot whose file (as extraction writes it) or whose
///    catalogue entry differs, or that is used on one side only; the game's data sectors
///    (sectors 1..5 of every track) whose records say something else (found, length,
///    status, deleted mark, density); and the bytes of those sectors that differ outside
///    every file of either side, less the catalogue entries of the slots already named;
///  - of any other records, and of every record of an image that is not a disk of the
///    game on both sides, those that differ or are there on one side only, paired by
///    their ID and by their turn among the records of their track with that ID.
/// So a file is named only when its own bytes or entry differ, and the rest of a disk is
/// compared byte for byte. Two files whose bytes differ but whose disks hold all the same
/// (records stored in another order or place, bytes that no record holds) give no image
/// difference; `stored_differently` says so.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/image_info.h"

namespace talvenrode {

/// One side's image header, and what its catalogue makes of it.
struct ImageSide : ImageHeader {
  bool present = false;  // the file has an image of this index
};

enum class HeaderField { kName, kWriteProtect, kMediaType, kSize, kDisk };

/// One side of a catalogue slot.
struct FileSide {
  bool used = false;
  std::string name;  // its output name, "FILE001A"
  CatalogueEntry entry{};
  bool written = false;     // extraction writes a file for it (else crc32 means nothing)
  std::uint32_t crc32 = 0;  // of the bytes extraction writes
};

struct FileDifference {
  int slot = 0;
  FileSide a, b;
};

/// One side of a data sector, as its record says it is.
struct SectorSide {
  bool found = false;
  int length = 0;   // its data-length field
  int present = 0;  // how many of those bytes the file holds
  std::uint8_t density = 0;
  std::uint8_t deleted = 0;
  std::uint8_t status = 0;
};

struct SectorDifference {
  int track = 0;
  int sector = 0;
  SectorSide a, b;
};

/// Bytes of a data sector that differ, where both sides hold them.
struct ByteDifference {
  int track = 0;
  int sector = 0;
  int offset = 0;  // into the sector's data
  int length = 0;
};

struct RecordSide {
  bool present = false;
  d88::RecordInfo record;
};

struct RecordDifference {
  int track = 0;
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  int occurrence = 0;  // its turn among the records of its track with this ID, from 0
  RecordSide a, b;
  bool data_differs = false;  // both present, and their data differ
};

struct ImageDifference {
  int index = 0;
  ImageSide a, b;
  std::vector<HeaderField> fields;        // in the order of HeaderField
  std::vector<FileDifference> files;      // in slot order
  std::vector<SectorDifference> sectors;  // by track, then sector
  std::vector<ByteDifference> bytes;      // by track, sector and offset
  std::vector<RecordDifference> records;  // by track, then as side a stores them
  /// Tracks from this one on were not compared, their records running on past what any
  /// disk holds (a crafted file); -1 when all were.
  int cut_off_track = -1;

  bool differs() const {
    return !a.present || !b.present || !fields.empty() || !files.empty() || !sectors.empty() ||
           !bytes.empty() || !records.empty() || cut_off_track >= 0;
  }
};

struct D88Difference {
  bool same = false;                    // byte for byte
  std::vector<ImageDifference> images;  // those that differ, by index
  int error = 0;                        // a read failed: the errno-style reason

  /// The files differ, but the disks they hold do not.
  bool stored_differently() const { return !same && images.empty(); }
};

/// Compares the D88 files held in `a` and `b`. Its cost is bounded: records past 65,535
/// a side in one image, or data past twice the images' sizes, are not compared
/// (`cut_off_track`).
D88Difference compare_d88(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
                          std::size_t b_size);

}  // namespace talvenrode

#endif  // COMPARE_D88_DIFF_H
