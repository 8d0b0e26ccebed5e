#include "d88/file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/temp_dir.h"

namespace {

using d88test::Bytes;

constexpr std::int64_t kWindow = d88::FileSource::kWindowSize;
// Longer than two windows, and not a multiple of one, so that the end falls mid-window.
constexpr std::int64_t kFileSize = 2 * kWindow + 12345;

struct Read {
  std::int64_t offset;
  std::size_t count;
};

struct ReadCase {
  const char* what;
  std::size_t read_ahead;
  std::vector<Read> reads;  // in this order, on one open file
};

/// Every read must give what the file holds there, whatever the reads before it left in
/// the window.
std::vector<ReadCase> read_cases() {
  const std::size_t window = d88::FileSource::kWindowSize;
  return {
      {"straddling the window's end", window, {{0, 16}, {kWindow - 10, 100}, {kWindow + 90, 16}}},
      {"running into the end of the file",
       4096,
       {{kFileSize - 10, 100}, {kFileSize, 1}, {kFileSize + 1000, 16}, {kFileSize - 1, 1}}},
      {"back to the start after the end", window, {{kFileSize - 5, 5}, {kFileSize, 8}, {0, 64}}},
      {"backwards through the file",
       1024,
       {{kWindow + 5000, 300}, {kWindow - 200, 300}, {100, 16}}},
      {"longer than the window",
       window,
       {{7, window + 100}, {7, 16}, {kWindow + 50, window}, {kWindow - 30, window}}},
      {"no read-ahead", 0, {{688, 688}, {0, 688}, {1376, 16}, {1370, 16}, {1392, 4000}}},
      {"negative offsets and empty reads", window, {{-1, 16}, {5, 0}, {-kWindow, window}, {5, 1}}},
  };
}

class FileSourceTest : public ::testing::Test {
 protected:
  std::string write(const Bytes& bytes) {
    const std::string path = (dir_.path() / std::to_string(files_++)).string();
    EXPECT_TRUE(d88test::write_file(path, bytes));
    return path;
  }

  TempDir dir_;
  int files_ = 0;
};

TEST_F(FileSourceTest, ReadsGiveWhatTheFileHoldsThere) {
  const Bytes contents = d88test::pattern(static_cast<std::size_t>(kFileSize), 42);
  const std::string path = write(contents);
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.what);
    d88::FileSource source;
    ASSERT_TRUE(source.open(path.c_str()));
    source.set_read_ahead(c.read_ahead);
    for (const Read& read : c.reads) {
      SCOPED_TRACE("offset " + std::to_string(read.offset) + ", count " +
                   std::to_string(read.count));
      const std::int64_t begin = std::clamp<std::int64_t>(read.offset, 0, kFileSize);
      const std::int64_t end =
          read.offset < 0 ? begin
                          : std::min<std::int64_t>(
                                kFileSize, read.offset + static_cast<std::int64_t>(read.count));
      const Bytes expected(contents.begin() + begin, contents.begin() + end);
      Bytes dest(read.count + 1, 0xEE);
      ASSERT_EQ(source.read_at(read.offset, dest.data(), read.count), expected.size());
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin()));
      EXPECT_EQ(dest[expected.size()], 0xEE) << "written past what arrived";
    }
  }
}

TEST_F(FileSourceTest, ReopeningForgetsTheOldFile) {
  const Bytes first = d88test::pattern(4096, 1);
  const Bytes second = d88test::pattern(2048, 2);
  const std::string first_path = write(first);
  const std::string second_path = write(second);
  d88::FileSource source;
  Bytes dest(64);
  ASSERT_TRUE(source.open(first_path.c_str()));
  ASSERT_EQ(source.read_at(1000, dest.data(), 64), 64u);
  ASSERT_TRUE(source.open(second_path.c_str()));
  ASSERT_EQ(source.read_at(1000, dest.data(), 64), 64u);
  EXPECT_TRUE(std::equal(dest.begin(), dest.end(), second.begin() + 1000));
  EXPECT_EQ(source.read_at(3000, dest.data(), 64), 0u) << "the first file's window is gone";
  source.close();
  EXPECT_EQ(source.read_at(1000, dest.data(), 64), 0u);
  EXPECT_FALSE(source.open((dir_.path() / "missing").string().c_str()));
  EXPECT_FALSE(source.is_open());
}

}  // namespace
