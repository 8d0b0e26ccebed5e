#ifndef BENCH_WORKLOAD_H
#define BENCH_WORKLOAD_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

/// The kind of game disk a workload is made of.
struct DiskShape {
  const char* key;  // names the workload's directory
  const char* title;
  int min_file_size;
  int max_file_size;
};

/// Many small files: about 430 a disk, as many as fit.
inline constexpr DiskShape kSmallFiles = {"small-files", "many small files", 200, 1400};
/// Few large files near the largest size a catalogue entry can give: six a disk.
inline constexpr DiskShape kLargeFiles = {"large-files", "few large files", 65024, 65535};

inline constexpr int kDisksPerFile = 64;

/// What a workload's files are and hold, for the report.
struct WorkloadFacts {
  std::uint64_t d88_size = 0;
  std::uint64_t file_count = 0;
  std::uint64_t output_bytes = 0;
};

/// The files one workload lives in.
struct WorkloadPaths {
  std::filesystem::path d88;       // all disks
  std::filesystem::path one_disk;  // the first disk alone
  std::filesystem::path packed;    // the baseline's input: what the extractor must make
};

/// Writes, into `directory`, a D88 file of kDisksPerFile disks of `shape`, each with its
/// files packed 256-byte aligned over tracks 0..77, the first of those disks alone, and
/// the packed output the extractor is to produce from the whole file in directory mode.
/// False if a file could not be written.
bool write_workload(const DiskShape& shape, const std::filesystem::path& directory,
                    WorkloadPaths& paths, WorkloadFacts& facts);

/// The walk bomb: a D88 file of kDisksPerFile disks of the game whose tracks, all but the
/// catalogue's, point at different records of one chain of kWalkBombRecords records that
/// no count ends, and whose catalogues list a file on each of those tracks. Extracting it
/// walks every track of every disk as far as a walk goes.
inline constexpr int kWalkBombRecords = 1 << 20;

/// Writes the walk bomb to `path`; its size goes into `size`. False if it could not be
/// written.
bool write_walk_bomb(const std::filesystem::path& path, std::uint64_t& size);

}  // namespace bench

#endif  // BENCH_WORKLOAD_H
