// End-to-end tests of the real d88info binary on built fixtures.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/console_text.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::TrackBuilder;

TrackBuilder side(int h, int sectors) {
  TrackBuilder track;
  for (int r = 1; r <= sectors; ++r) track.sector(0, h, r, 1, Bytes(256, 0));
  return track;
}

class D88InfoTest : public ::testing::Test {
 protected:
  D88InfoTest() {
    first_ = ImageBuilder()
                 .name("ALPHA")
                 .media_type(0x10)
                 .track(0, side(0, 3))
                 .track(1, side(1, 2))
                 .track_offset(5, 99999)
                 .build();
    const Bytes second = ImageBuilder().name("BAD\x1b[2J\"\\\xff").media_type(0x77).build();
    EXPECT_TRUE(d88test::write_file(path(), d88test::concat({first_, second})));
  }
  std::string path() const { return (temp_.path() / "two.d88").string(); }
  CommandResult run(const std::vector<std::string>& args) {
    return run_command(D88INFO_PATH, args, temp_.path());
  }
  std::string image_lines() const {
    const std::string size = std::to_string(first_.size());
    return "image=0 offset=0 size=" + size + " media=0x10 type=2DD name=\"ALPHA\"\n" +
           "image=1 offset=" + size +
           " size=688 media=0x77 type=unknown name=\"BAD\\x1b[2J\\\"\\\\\\xff\"\n";
  }

  TempDir temp_;
  Bytes first_;
};

TEST_F(D88InfoTest, ListsTheImages) {
  const CommandResult result = run({path()});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text(image_lines()));
}

TEST_F(D88InfoTest, ListsTheTracksOfOneImage) {
  const CommandResult result = run({path(), "0"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_text("track=0 offset=688 records=3 ids=00/00/01/01 00/00/02/01 00/00/03/01\n"
                         "track=1 offset=1504 records=2 ids=00/01/01/01 00/01/02/01\n"
                         "track=5 offset=99999 records=0 ids=\n"));
  EXPECT_EQ(run({path(), "1"}).out, "");
}

TEST_F(D88InfoTest, ReportsErrors) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, "Usage: d88info <d88file> [image]\n"},
      {{"a", "0", "b"}, 2, "Usage: d88info <d88file> [image]\n"},
      {{"missing.d88"},
       1,
       std::string("d88info: cannot open missing.d88: ") + std::strerror(ENOENT) + "\n"},
      {{path(), "x"}, 2, "d88info: not an image number: x\n"},
      {{path(), "-1"}, 2, "d88info: not an image number: -1\n"},
      {{path(), "2"}, 1, "d88info: " + path() + " has no image 2 (it has 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
  }
}

TEST_F(D88InfoTest, NonAsciiPathsWork) {
  // No Western code page holds the name, so on Windows only the wide-character command
  // line and file API reach it; messages give it back in UTF-8.
  const fs::path folder = temp_.path() / fs::u8path(u8"フロッピー");
  const std::string there = (folder / fs::u8path(u8"二枚組.d88")).u8string();
  const std::string missing = (folder / fs::u8path(u8"無い.d88")).u8string();
  fs::create_directory(folder);
  fs::copy_file(path(), fs::u8path(there));

  const CommandResult listed = run({there});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, console_text(image_lines()));
  EXPECT_EQ(listed.err, "");
  const CommandResult failed = run({missing});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            console_text("d88info: cannot open " + missing + ": " + std::strerror(ENOENT) + "\n"));
}

TEST_F(D88InfoTest, ReportsWhyAnInputCannotBeRead) {
  std::vector<UnreadableInput> inputs = unreadable_inputs(temp_.path());
#if defined(__linux__)
  inputs.push_back({"a read error while indexing", "/proc/self/mem", EIO});
#endif
  for (const UnreadableInput& input : inputs) {
    SCOPED_TRACE(input.what);
    const CommandResult result = run({input.path, "0"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("d88info: cannot open " + input.path + ": " +
                                       std::strerror(input.error) + "\n"));
  }
}

TEST_F(D88InfoTest, CutsOffAListingAfter65535Records) {
  // Tracks of 40,000 records each: the second is listed as far as the bound, the third
  // not at all.
  TrackBuilder long_track;
  for (int r = 0; r < 40000; ++r) long_track.sector(0, 0, r & 0xFF, 0, {});
  const Bytes file =
      ImageBuilder().track(0, long_track).track(1, long_track).track(2, side(0, 3)).build();
  const std::string big = (temp_.path() / "big.d88").string();
  ASSERT_TRUE(d88test::write_file(big, file));

  auto line = [](int track, int offset, int records) {
    std::string text = "track=" + std::to_string(track) + " offset=" + std::to_string(offset) +
                       " records=" + std::to_string(records) + " ids=";
    for (int r = 0; r < records; ++r) {
      static const char kHex[] = "0123456789abcdef";
      text +=
          std::string(r == 0 ? "" : " ") + "00/00/" + kHex[(r >> 4) & 0xF] + kHex[r & 0xF] + "/00";
    }
    return text + "\n";
  };
  const CommandResult result = run({big, "0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, console_text("d88info: warning: " + big +
                                     ": listing of image 0 cut off after 65535 records\n"));
  const std::string expected = line(0, 688, 40000) + line(1, 688 + 16 * 40000, 25535);
  EXPECT_EQ(result.out.size(), console_text(expected).size());
  EXPECT_TRUE(result.out == console_text(expected)) << "the first lines:\n"
                                                    << result.out.substr(0, 200);
}

}  // namespace
