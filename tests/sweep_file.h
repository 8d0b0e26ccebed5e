#ifndef TESTS_SWEEP_FILE_H
#define TESTS_SWEEP_FILE_H

// The truncation sweep's D88 file, and the lengths of its prefixes that the sweeps run.

#include <cstddef>
#include <string>
#include <vector>

#include "testing/image_builder.h"

namespace sweep {

struct Slot {
  std::string path;     // as the run writes it, e.g. "000/FILE0001"
  std::size_t end = 0;  // the prefix length from which all of its data is there
};

struct SweepFile {
  d88test::Bytes bytes;
  std::vector<Slot> slots;
  std::vector<std::size_t> boundaries;  // where each image starts
};

/// Two disks of the game with files in and across their tracks, and between them an image
/// that is not one. Each disk's catalogue track is written before its data tracks, so a
/// cut inside the data leaves the disk readable with files cut short.
SweepFile sweep_file();

/// Prefix lengths: every `stride` bytes, the exact length at which each slot's data is
/// all there, and a byte either side of each image boundary and each image header's end.
std::vector<std::size_t> prefix_lengths(const SweepFile& file, std::size_t stride);

}  // namespace sweep

#endif  // TESTS_SWEEP_FILE_H
