#ifndef BENCH_WORKLOAD_H
#define BENCH_WORKLOAD_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

/// The kind of game disk a workload is made of.
struct DiskShape {
  const char* key;  // names the workload's directory
  const char* title;
  int min_file_size;
  int max_file_size;
  int packed_tracks = 78;   // the files are packed over tracks 0 to this less one
  int written_tracks = 78;  // the disk has tracks 0 to this less one, and the catalogue's
};

/// Many small files: about 430 a disk, as many as fit; no unit is free.
inline constexpr DiskShape kSmallFiles = {"small-files", "many small files", 200, 1400};
/// Few large files near the largest size a catalogue entry can give: six a disk.
inline constexpr DiskShape kLargeFiles = {"large-files", "few large files", 65024, 65535};
/// Small files packed over tracks 0 to 25, about 145 a disk, and tracks 26 to 78 free:
/// room to move every file to, one unit longer.
inline constexpr DiskShape kRoomySmallFiles = {
    "roomy-small-files",
    "small files over tracks 0 to 25, tracks 26 to 78 free",
    200,
    1400,
    26,
    79};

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
/// files packed 256-byte aligned over its packed tracks, the first of those disks alone, and
/// the packed output the extractor is to produce from the whole file in directory mode.
/// False if a file could not be written.
bool write_workload(const DiskShape& shape, const std::filesystem::path& directory,
                    WorkloadPaths& paths, WorkloadFacts& facts);

/// Flips the byte in the middle of every file below `root`, as a translator's edits of
/// everything would; `bytes` gets the size of all of them. False if a file could not be
/// read or written, or was empty.
bool edit_every_file(const std::filesystem::path& root, std::uint64_t& bytes);

/// A D88 file made to cost the tools as much as it can: what it is, and how to write it.
struct HostileShape {
  const char* key;  // names the shape's directory
  const char* title;
  /// Writes the file to `path`; false if it could not be written.
  bool (*write)(const std::filesystem::path& path);
};

/// The crafted inputs every command is measured on:
///  - the walk bomb: kDisksPerFile disks of the game whose tracks, all but the catalogue's,
///    point at different records of one chain of 2^20 records that no count ends, and whose
///    catalogues list a file on each of those tracks, so that extracting it walks every
///    track of every disk as far as a walk goes;
///  - the same, its chain's records carrying 400 bytes of data each, so that a walk spans
///    tens of megabytes;
///  - the same, its tracks starting at the chain's first records and every track's sectors
///    after the chain, so that every sector read finds its sector only after 63,000 records;
///  - a small walk bomb: a chain just long enough to keep every walk going (65,536 records),
///    as costly as the large one in records walked, from a file of a megabyte;
///  - sixteen disks whose 512 slots all name the same 256 bytes;
///  - one real disk followed by 2 GiB that hold nothing (a hole, where the file system has
///    them), which no walk reaches.
const std::vector<HostileShape>& hostile_shapes();

}  // namespace bench

#endif  // BENCH_WORKLOAD_H
