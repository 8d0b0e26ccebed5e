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
#include "extract/extractor.h"
#include "platform/open_file.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/sweep_file.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using sweep::prefix_lengths;
using sweep::Slot;
using sweep::sweep_file;
using sweep::SweepFile;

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
  void nothing_read(const std::string&, const talvenrode::FileRead&) override {}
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
    d88::D88File d88;
    EXPECT_TRUE(talvenrode::open_d88_file(d88, input.string().c_str()));
    talvenrode::ExtractionOptions options;
    options.output_root = directory;
    options.input = input;
    Recorder recorder;
    const bool finished = talvenrode::extract_images(d88, options, recorder);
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
