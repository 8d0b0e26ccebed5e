// Truncation sweep: prefixes of a multi-image D88 file, at a stride and at every image
// boundary, each extracted into a fresh directory. Whatever the cut, the
// run ends normally, writes no file the whole file does not give, gives every slot whose
// data lies wholly inside the prefix exactly as the whole file does, and leaves any other
// slot's file, if it writes one, at its full size with the whole file's leading bytes and
// zeros after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;

constexpr int kCatalogueTrack = 79;
constexpr std::size_t kHeaderSize = 688;
constexpr std::size_t kRecordSize = 16 + 1024;
constexpr std::size_t kTrackSize = 5 * kRecordSize;
constexpr std::size_t kSectorData = 1024;
constexpr std::size_t kTrackData = 5 * kSectorData;

struct Slot {
  std::string path;     // as the run writes it, e.g. "000/FILE0001"
  std::size_t end = 0;  // the prefix length from which all of its data is there
};

struct SweepFile {
  Bytes bytes;
  std::vector<Slot> slots;
  std::vector<std::size_t> boundaries;  // where each image starts
};

/// Adds one disk of the game at the end of `file`. Its catalogue track is written before
/// its data tracks 0.., so a cut inside the data leaves the disk readable with files cut
/// short, and a slot's data lies wholly inside a prefix exactly when the last byte of its
/// run does.
void add_game_disk(SweepFile& file, int index, int disk_number, int tracks,
                   const std::vector<std::pair<int, std::pair<int, int>>>& files) {
  GameDiskBuilder disk;
  disk.name("DISK " + std::to_string(disk_number))
      .disk_number(static_cast<std::uint8_t>(disk_number))
      .tracks(tracks);
  const std::size_t base = file.bytes.size();
  for (const auto& [slot, place] : files) {
    const auto [track, size] = place;
    const int offset = slot % 7 * 3;  // in units of 256 bytes
    disk.file(slot, static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(offset),
              d88test::pattern(static_cast<std::size_t>(size),
                               static_cast<std::uint32_t>(index * 1000 + slot)));
    const std::size_t last =
        static_cast<std::size_t>(offset) * 256 + static_cast<std::size_t>(size) - 1;
    const std::size_t track_of_last = static_cast<std::size_t>(track) + last / kTrackData;
    const std::size_t in_track = last % kTrackData;
    const std::string path =
        talvenrode::image_directory_name(index) + "/" + talvenrode::output_name(disk_number, slot);
    file.slots.push_back({path, base + kHeaderSize + kTrackSize + track_of_last * kTrackSize +
                                    in_track / kSectorData * kRecordSize + 16 +
                                    in_track % kSectorData + 1});
  }
  const Bytes image = disk.image().write_first(kCatalogueTrack).build();
  file.boundaries.push_back(base);
  file.bytes.insert(file.bytes.end(), image.begin(), image.end());
}

SweepFile sweep_file() {
  SweepFile file;
  // slot -> (start track, size); files start at slot % 7 * 768 bytes into their track and
  // end on a track the disk has.
  add_game_disk(file, 0, 1, 4,
                {{0, {0, 300}},
                 {1, {0, 0x1400}},
                 {2, {1, 0x2100}},
                 {10, {2, 1024}},
                 {11, {2, 0x0FFF}},
                 {20, {2, 2000}},
                 {30, {3, 700}}});
  file.boundaries.push_back(file.bytes.size());
  const Bytes other = d88test::ImageBuilder()
                          .name("UTILITY")
                          .track(0, d88test::TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5)))
                          .build();
  file.bytes.insert(file.bytes.end(), other.begin(), other.end());
  add_game_disk(file, 2, 2, 3, {{5, {0, 5120}}, {6, {1, 700}}, {511, {1, 0x2000}}});
  return file;
}

/// Prefix lengths: every `stride` bytes, the exact length at which each slot's data is
/// all there, and a byte either side of each image boundary and each image header's end.
std::vector<std::size_t> prefix_lengths(const SweepFile& file, std::size_t stride) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < file.bytes.size(); length += stride) {
    lengths.push_back(length);
  }
  for (const Slot& slot : file.slots) lengths.push_back(slot.end);
  for (const std::size_t boundary : file.boundaries) {
    for (const std::size_t at : {boundary, boundary + kHeaderSize}) {
      for (const std::size_t length : {at - 1, at, at + 1}) {
        if (at > 0 && length < file.bytes.size()) lengths.push_back(length);
      }
    }
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

/// Every regular file below `root`, by its path relative to `root`.
std::map<std::string, Bytes> files_below(const fs::path& root) {
  return d88test::files_of(d88test::tree_of(root));
}

/// The whole file's first bytes, then zeros, at the whole file's size.
bool is_cut_short_copy(const Bytes& got, const Bytes& whole) {
  if (got.size() != whole.size()) return false;
  const auto differ = std::mismatch(got.begin(), got.end(), whole.begin()).first;
  return std::all_of(differ, got.end(), [](std::uint8_t byte) { return byte == 0; });
}

/// Keeps what an extraction says of failures and partial reads; all else passes.
class Recorder : public talvenrode::ExtractionEvents {
 public:
  std::string complaints;

  void image_begun(int, const char*, const std::string&) override {}
  void not_a_game_disk(int, talvenrode::DiskCheck) override {}
  void slot_found(int, const std::string&, const talvenrode::CatalogueEntry&) override {}
  void file_written(const std::string&, const talvenrode::FileRead&) override {}
  void partial_read(const std::string& path, const talvenrode::FileRead& read) override {
    complaints += "partial " + path + ": " + std::to_string(read.readable) + "\n";
  }
  void output_failed(const std::string& path, const talvenrode::OutputResult&) override {
    complaints += "failed " + path + "\n";
  }
  void input_failed(int error) override {
    complaints += "cannot read: " + std::to_string(error) + "\n";
  }
};

class TruncationSweep : public ::testing::Test {
 protected:
  /// Extracts `bytes` into a fresh `directory` and returns what went wrong: failures
  /// first, then partial reads. The extraction goes in-process, so that hundreds of runs
  /// stay quick under the sanitizers too; the end-to-end tests cover the binary around it.
  struct Run {
    bool failed = false;  // some output could not be made, or the input not read
    std::string partial;  // the partial reads
  };
  Run extract(const Bytes& bytes, const fs::path& directory) {
    const fs::path input = temp_.path() / "input.d88";
    EXPECT_TRUE(d88test::write_file(input, bytes));
    fs::remove_all(directory);
    fs::create_directory(directory);
    d88::D88File disk;
    EXPECT_TRUE(disk.open(input.string().c_str()));
    talvenrode::ExtractionOptions options;
    options.output_root = directory;
    options.input = input;
    Recorder recorder;
    const bool finished = talvenrode::extract_images(disk, options, recorder);
    Run run;
    run.failed = !finished || recorder.complaints.find("failed") != std::string::npos;
    run.partial = recorder.complaints;
    return run;
  }

  TempDir temp_;
};

TEST_F(TruncationSweep, EveryPrefixGivesTheFilesItHoldsWhole) {
  const SweepFile file = sweep_file();
  const fs::path whole_dir = temp_.path() / "whole";
  const Run whole_run = extract(file.bytes, whole_dir);
  ASSERT_FALSE(whole_run.failed);
  ASSERT_EQ(whole_run.partial, "");
  const std::map<std::string, Bytes> whole = files_below(whole_dir);
  for (const Slot& slot : file.slots) {
    ASSERT_EQ(whole.count(slot.path), 1u) << slot.path << " not in the whole run";
  }

  const fs::path cut_dir = temp_.path() / "cut";
  // A stride prime to the 1040-byte record cuts at ever different places in the records.
  for (const std::size_t length : prefix_lengths(file, 101)) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
    const Run result =
        extract(Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                cut_dir);
    ASSERT_FALSE(result.failed) << result.partial;
    const std::map<std::string, Bytes> got = files_below(cut_dir);
    for (const auto& [path, bytes] : got) {
      const auto it = whole.find(path);
      ASSERT_NE(it, whole.end()) << path << " is not in the whole run";
      EXPECT_TRUE(is_cut_short_copy(bytes, it->second))
          << path << " is not the whole run's file cut short; got\n"
          << d88test::hex_dump(bytes) << "whole run's\n"
          << d88test::hex_dump(it->second);
    }
    for (const Slot& slot : file.slots) {
      if (length < slot.end) continue;
      const auto it = got.find(slot.path);
      ASSERT_NE(it, got.end()) << slot.path << " missing, though its data ends at " << slot.end;
      EXPECT_EQ(it->second, whole.at(slot.path)) << slot.path << " differs; got\n"
                                                 << d88test::hex_dump(it->second) << "expected\n"
                                                 << d88test::hex_dump(whole.at(slot.path));
    }
    if (HasFailure()) return;
  }
}

}  // namespace
