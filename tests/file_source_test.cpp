/*
 * Checks d88::FileSource, which serves bytes at any offset of a file through a window, against an
 * in-memory copy of the same bytes. The tests write a pattern to a temporary file, open it through
 * open_path or open_as, and compare what read_at and view give with what expected_at cuts from the
 * copy. One table of reads is run over three ways of opening, since the answers must not depend on
 * where the bytes come from. The remaining tests cover the state a source carries between calls:
 * its window after reopening, and its error after a failed open, a failed read and a close.
 */
#include "d88/file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_file.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "tests/unreadable_inputs.h"

namespace {

/// Opens `path` into `source` as the I/O layer opens a D88 file.
bool open_path(d88::FileSource& source, const char* path) {
  int error = 0;
  // The opener fills in error, so it has to run before the source is opened. The source takes over
  // the file together with that reason, and its error() reports it when the open fails.
  std::unique_ptr<d88::RandomAccessFile> file = talvenrode::open_random_access(path, error);
  return source.open(std::move(file), error);
}

using d88test::Bytes;

// Signed, so that a case can use -kWindow as a negative offset.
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
  // The order is part of the case: each read starts from the window that the one before it left.
  // In the first case, the read of 100 at kWindow - 10 takes 10 bytes before offset kWindow and 90
  // after, and the next one starts exactly where it ended.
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
      {"across the end of a start held in memory",
       window,
       {{static_cast<std::int64_t>(kWindow + 700), 200}, {kWindow + 777, 16}, {0, 16}}},
  };
}

class FileSourceTest : public ::testing::Test {
 protected:
  // Files are named by a running number, so a test can write several without one replacing
  // another. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
  // returns a value.
  std::string write(const Bytes& bytes) {
    const std::string path = (dir_.path() / std::to_string(files_++)).string();
    EXPECT_TRUE(d88test::write_file(path, bytes));
    return path;
  }

  TempDir dir_;
  int files_ = 0;
};

/// How a source is opened on a file's bytes: on the file, on a copy in memory, or on the
/// file with its start read from a copy that differs from it, which reads must then give.
enum class Opening { kFile, kMemory, kStartInMemory };

// 777 bytes past one window, so the border between the held start and the file falls inside a
// window rather than on its edge. A read of 200 at kWindow + 700 takes 77 bytes from the held copy
// and 123 from the file.
constexpr std::size_t kStartHeld = d88::FileSource::kWindowSize + 777;

const char* opening_name(Opening opening) {
  switch (opening) {
    case Opening::kFile:
      return "from the file";
    case Opening::kMemory:
      return "in memory";
    case Opening::kStartInMemory:
      return "its start held in memory";
  }
  return "";
}

/// What a source opened `opening` on the file `path` of `contents` gives, into `seen`;
/// `start` keeps the copy of its start alive.
bool open_as(d88::FileSource& source, Opening opening, const std::string& path,
             const Bytes& contents, Bytes& start, Bytes& seen) {
  seen = contents;
  if (opening == Opening::kMemory) return source.open_memory(contents.data(), contents.size());
  if (!open_path(source, path.c_str())) return false;
  if (opening == Opening::kStartInMemory) {
    // The contents must be at least kStartHeld bytes long; kFileSize is, being more than two
    // windows.
    start.assign(contents.begin(), contents.begin() + kStartHeld);
    // XOR with a value other than zero changes each byte, so a byte of the start taken from the
    // file instead of the copy cannot match what is expected.
    for (std::uint8_t& byte : start) byte ^= 0x5A;
    std::copy(start.begin(), start.end(), seen.begin());
    source.read_start_from(start.data(), start.size());
  }
  return true;
}

/// The bytes of `contents` in [offset, offset + count), as far as they are there.
Bytes expected_at(const Bytes& contents, std::int64_t offset, std::size_t count) {
  const auto size = static_cast<std::int64_t>(contents.size());
  const std::int64_t begin = std::clamp<std::int64_t>(offset, 0, size);
  // A negative offset gives nothing, even where the range reaches into the file: 16 bytes at -1
  // expect none, not the first 15. Past the end, both bounds clamp to the size: 100 bytes at
  // kFileSize - 10 expect 10, and 1 byte at kFileSize expects none.
  const std::int64_t end =
      offset < 0 ? begin : std::min<std::int64_t>(size, offset + static_cast<std::int64_t>(count));
  return Bytes(contents.begin() + begin, contents.begin() + end);
}

TEST_F(FileSourceTest, ReadsGiveWhatTheFileHoldsThere) {
  const Bytes contents = d88test::pattern(static_cast<std::size_t>(kFileSize), 42);
  const std::string path = write(contents);
  for (const Opening opening : {Opening::kFile, Opening::kMemory, Opening::kStartInMemory}) {
    for (const ReadCase& c : read_cases()) {
      SCOPED_TRACE(std::string(c.what) + ", " + opening_name(opening));
      // A new source for each case, so no window carries over from the case before; within a case
      // the reads share one.
      d88::FileSource source;
      Bytes start, seen;
      ASSERT_TRUE(open_as(source, opening, path, contents, start, seen));
      source.set_read_ahead(c.read_ahead);
      for (const Read& read : c.reads) {
        SCOPED_TRACE("offset " + std::to_string(read.offset) + ", count " +
                     std::to_string(read.count));
        const Bytes expected = expected_at(seen, read.offset, read.count);
        // One byte more than asked for, so that the marker after the last byte that arrived exists
        // even when the read is complete or its count is 0.
        Bytes dest(read.count + 1, 0xEE);
        ASSERT_EQ(source.read_at(read.offset, dest.data(), read.count), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin()));
        EXPECT_EQ(dest[expected.size()], 0xEE) << "written past what arrived";
      }
      EXPECT_EQ(source.error(), 0) << "the end of the file is no error";
    }
  }
}

TEST_F(FileSourceTest, ViewsShowTheFileInPlace) {
  const Bytes contents = d88test::pattern(static_cast<std::size_t>(kFileSize), 7);
  // A view is all or nothing, unlike a read: 16 bytes at kFileSize - 16 end exactly at the end and
  // must be shown, while at kFileSize - 15 just 15 are left and the answer is null. The last view
  // has 8 bytes on each side of the held start's border, which must still come out as one run.
  const std::string path = write(contents);
  // Forwards across the window's end, back, into the end of the file and before it.
  const Read views[] = {{0, 16},
                        {kWindow - 8, 16},
                        {2 * kWindow, 16},
                        {100, 4096},
                        {kFileSize - 16, 16},
                        {kFileSize - 15, 16},
                        {kFileSize, 1},
                        {-1, 16},
                        {kWindow, kWindow},
                        {kStartHeld - 8, 16}};
  for (const Opening opening : {Opening::kFile, Opening::kMemory, Opening::kStartInMemory}) {
    d88::FileSource source;
    Bytes start, seen;
    ASSERT_TRUE(open_as(source, opening, path, contents, start, seen));
    source.set_read_ahead(0);
    for (const Read& view : views) {
      SCOPED_TRACE(std::string(opening_name(opening)) + ", offset " + std::to_string(view.offset) +
                   ", count " + std::to_string(view.count));
      const Bytes expected = expected_at(seen, view.offset, view.count);
      const std::uint8_t* bytes = source.view(view.offset, view.count);
      if (expected.size() < view.count) {
        EXPECT_EQ(bytes, nullptr) << "a view of bytes that are not all there";
      } else {
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
      }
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
  ASSERT_TRUE(open_path(source, first_path.c_str()));
  ASSERT_EQ(source.read_at(1000, dest.data(), 64), 64u);
  ASSERT_TRUE(open_path(source, second_path.c_str()));
  ASSERT_EQ(source.read_at(1000, dest.data(), 64), 64u);
  EXPECT_TRUE(std::equal(dest.begin(), dest.end(), second.begin() + 1000));
  // Offset 3000 lies inside the first file's 4096 bytes but past the second's 2048, so any byte
  // given here would be a stale one.
  EXPECT_EQ(source.read_at(3000, dest.data(), 64), 0u) << "the first file's window is gone";
  source.close();
  EXPECT_EQ(source.read_at(1000, dest.data(), 64), 0u);
  EXPECT_FALSE(open_path(source, (dir_.path() / "missing").string().c_str()));
  EXPECT_FALSE(source.is_open());
}

TEST_F(FileSourceTest, RefusesWhatCannotBeReadAtAnOffset) {
  for (const UnreadableInput& input : unreadable_inputs(dir_.path())) {
    SCOPED_TRACE(input.what);
    d88::FileSource source;
    EXPECT_FALSE(open_path(source, input.path.c_str()));
    EXPECT_FALSE(source.is_open());
    EXPECT_EQ(source.error(), input.error) << std::strerror(source.error());
  }
}

TEST(FileSource, ReadErrorIsNotTheEndOfTheFile) {
#if defined(__linux__)
  // A regular file to stat, whose offsets are this process's addresses: 0 is unmapped.
  d88::FileSource source;
  ASSERT_TRUE(open_path(source, "/proc/self/mem"));
  EXPECT_EQ(source.error(), 0);
  std::uint8_t dest[16];
  EXPECT_EQ(source.read_at(0, dest, sizeof dest), 0u);
  EXPECT_EQ(source.error(), EIO) << std::strerror(source.error());

  // The array's address serves as the file offset, so the bytes expected there are known.
  static const std::uint8_t kMapped[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Reading ahead would ask for memory past the array, which may not be mapped.
  source.set_read_ahead(0);
  ASSERT_EQ(source.read_at(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(kMapped)),
                           dest, sizeof dest),
            sizeof dest);
  EXPECT_TRUE(std::equal(dest, dest + sizeof dest, kMapped));
  EXPECT_EQ(source.error(), EIO) << "the first failure's reason stays";
  // A good read leaves the earlier error standing; closing is what clears it.
  source.close();
  EXPECT_EQ(source.error(), 0);
#else
  GTEST_SKIP() << "needs Linux's /proc/self/mem";
#endif
}

}  // namespace
