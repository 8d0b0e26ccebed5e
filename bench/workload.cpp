/*
 * Builds the D88 files that the benchmark feeds to the tools: workloads of pseudo-random files,
 * and crafted inputs that are costly to read. For a workload, packed_disk lays out one disk and
 * appends its files to a list shared by all disks; write_workload writes each disk as it is built
 * and afterwards turns the list into the packed output, so both hold the same contents in the same
 * order. The crafted inputs are reached through the table in hostile_shapes, which pairs each
 * description with its writer.
 */
#include "bench/workload.h"

#include <fstream>
#include <random>
#include <vector>

#include "bench/packed_output.h"
#include "disk/catalogue.h"
#include "disk/layout.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

using d88test::Bytes;

constexpr int kUnit = 256;  // catalogue offsets count in these
constexpr int kUnitsPerTrack = talvenrode::kTrackDataSize / kUnit;

struct OutputFile {
  std::string path;
  Bytes bytes;
};

/// Packs files of random sizes in [min, max] one after another from track 0 until the
/// next one would not end on the shape's packed tracks; appends each to `files` as the
/// extractor names it.
d88test::GameDiskBuilder packed_disk(const DiskShape& shape, int number,
                                     std::vector<OutputFile>& files) {
  d88test::GameDiskBuilder disk;
  disk.name("TALVENRODE " + std::to_string(number))
      .disk_number(static_cast<std::uint8_t>(number))
      .tracks(shape.written_tracks);
  // Seeding with the disk number, and taking a plain remainder below in place of a library
  // distribution, gives the same sizes on every run and with every standard library.
  std::mt19937 random(static_cast<std::uint32_t>(number));
  // Both ends count: 200 to 1400 makes 1201 sizes, reached by remainders 0 to 1200.
  const auto span = static_cast<std::uint32_t>(shape.max_file_size - shape.min_file_size + 1);
  // Directory names count disks from 0, while number starts at 1.
  const std::string directory = talvenrode::image_directory_name(number - 1);
  int position = 0;  // in units from the start of track 0
  for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) {
    const int size = shape.min_file_size + static_cast<int>(random() % span);
    // Rounds up to whole units: 700 bytes take (700 + 255) / 256 = 3, so the next file starts 768
    // bytes further on.
    const int units = (size + kUnit - 1) / kUnit;
    if (position + units > shape.packed_tracks * kUnitsPerTrack) break;
    Bytes contents = d88test::pattern(static_cast<std::size_t>(size),
                                      static_cast<std::uint32_t>(number * 1000 + slot));
    // Only the start is given as track and unit: position kUnitsPerTrack + 3 becomes track 1, unit
    // 3. This call must stay ahead of the push_back, which moves contents away.
    disk.file(slot, static_cast<std::uint8_t>(position / kUnitsPerTrack),
              static_cast<std::uint8_t>(position % kUnitsPerTrack), contents);
    files.push_back({directory + "/" + talvenrode::output_name(number, slot), std::move(contents)});
    position += units;
  }
  return disk;
}

void put_count(std::ofstream& out, std::size_t value) {
  const auto count = static_cast<PackedCount>(value);
  out.write(reinterpret_cast<const char*>(&count), sizeof count);
}

// The extra byte is the terminating zero, which marks where the text ends, since no length is
// written.
void put_text(std::ofstream& out, const std::string& text) {
  out.write(text.c_str(), text.size() + 1);
}

void put_bytes(std::ofstream& out, const Bytes& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Writes both counts, the directory names, a size and path for each file, then all contents. The
// contents follow the order of the sizes, so a file's bytes are found by adding up the sizes
// before it.
bool write_packed(const std::filesystem::path& path, const std::vector<OutputFile>& files) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  put_count(out, kDisksPerFile);
  put_count(out, files.size());
  for (int i = 0; i < kDisksPerFile; ++i) put_text(out, talvenrode::image_directory_name(i));
  for (const OutputFile& file : files) {
    put_count(out, file.bytes.size());
    put_text(out, file.path);
  }
  for (const OutputFile& file : files) put_bytes(out, file.bytes);
  // Closing flushes the buffer, so a write that fails only at this point still shows in the state
  // returned.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// Holds the contents of every file of all 64 disks in memory until the end, because the packed
// output needs all sizes before its first content byte.
bool write_workload(const DiskShape& shape, const std::filesystem::path& directory,
                    WorkloadPaths& paths, WorkloadFacts& facts) {
  paths = {directory / "input.d88", directory / "one-disk.d88", directory / "packed.bin"};
  facts = {};
  std::vector<OutputFile> files;
  std::ofstream d88(paths.d88, std::ios::binary | std::ios::trunc);
  for (int number = 1; number <= kDisksPerFile; ++number) {
    const Bytes image = packed_disk(shape, number, files).build();
    if (number == 1 && !d88test::write_file(paths.one_disk.string(), image)) return false;
    put_bytes(d88, image);
    facts.d88_size += image.size();
  }
  d88.close();
  for (const OutputFile& file : files) facts.output_bytes += file.bytes.size();
  facts.file_count = files.size();
  return static_cast<bool>(d88) && write_packed(paths.packed, files);
}

// Adds to bytes without resetting it, so the caller chooses the starting value. After a failure
// the files already visited stay flipped, and a second full pass over a tree would restore its
// contents.
bool edit_every_file(const std::filesystem::path& root, std::uint64_t& bytes) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    Bytes file = d88test::read_file(entry.path());
    if (file.empty()) return false;
    file[file.size() / 2] ^= 0xFF;
    if (!d88test::write_file(entry.path(), file)) return false;
    bytes += file.size();
  }
  return true;
}

namespace {

// Fixes what the chain inputs share, the number of images and the game catalogue; callers vary the
// chain's length, the data in each record and whether the sectors come late.
bool write_bomb(const std::filesystem::path& path, int chain_records, int data_bytes,
                bool late_sectors) {
  d88test::WalkBomb bomb;
  bomb.images = kDisksPerFile;
  bomb.chain_records = chain_records;
  bomb.data_bytes = data_bytes;
  bomb.game_catalogue = true;
  bomb.late_sectors = late_sectors;
  return d88test::write_file(path.string(), bomb.build());
}

bool write_walk_bomb(const std::filesystem::path& path) {
  return write_bomb(path, 1 << 20, 0, false);
}
// The records carry 64,000 x 400 = 25,600,000 bytes of data, headers not counted.
bool write_data_chain(const std::filesystem::path& path) {
  return write_bomb(path, 64000, 400, false);
}
bool write_late_sectors(const std::filesystem::path& path) {
  return write_bomb(path, 63000, 400, true);
}
bool write_small_walk_bomb(const std::filesystem::path& path) {
  return write_bomb(path, 65536, 0, false);
}

bool write_colliding_slots(const std::filesystem::path& path) {
  Bytes file;
  for (int number = 1; number <= 16; ++number) {
    d88test::GameDiskBuilder disk;
    disk.name("COLLIDING " + std::to_string(number)).disk_number(static_cast<std::uint8_t>(number));
    // Every slot gets the same start, track 0 and offset 0, and the same size of 256 bytes; only
    // catalogue entries are set here, no file contents.
    for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) disk.entry(slot, 0, 0, kUnit);
    const Bytes image = disk.build();
    file.insert(file.end(), image.begin(), image.end());
  }
  return d88test::write_file(path.string(), file);
}

bool write_sparse_tail(const std::filesystem::path& path) {
  std::vector<OutputFile> files;
  const Bytes disk = packed_disk(kSmallFiles, 1, files).build();
  if (!d88test::write_file(path.string(), disk)) return false;
  std::error_code error;
  // Growing the file adds 2,147,483,648 bytes that read as zeros without writing them out. The
  // shift is done in uintmax_t because the result does not fit a 32-bit int.
  std::filesystem::resize_file(path, disk.size() + (std::uintmax_t{2} << 30), error);
  return !error;
}

}  // namespace

const std::vector<HostileShape>& hostile_shapes() {
  // Built on the first call and kept for the life of the program, so references to its entries
  // stay valid.
  static const std::vector<HostileShape> shapes = {
      {"walk-bomb", "walk bomb: every track of 64 disks into one chain of 2^20 empty records",
       write_walk_bomb},
      {"data-chain", "walk bomb of records with 400 bytes of data: 64,000 of them",
       write_data_chain},
      {"late-sectors", "every sector found only after 63,000 records of 400 bytes",
       write_late_sectors},
      {"small-walk-bomb", "small walk bomb: 64 disks into a chain of 65,536 empty records",
       write_small_walk_bomb},
      {"colliding-slots", "16 disks whose 512 slots all name the same 256 bytes",
       write_colliding_slots},
      {"sparse-tail", "one real disk, then a hole of 2 GiB", write_sparse_tail},
  };
  return shapes;
}

}  // namespace bench
