// End-to-end tests of the real d88info binary on built fixtures.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "info/d88_info.h"
#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "tests/command_test.h"
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Record;
using d88test::TrackBuilder;

// Expected on its own for a wrong number of arguments and after the message for an unknown option.
// The help text opens with this same line, so a change to the syntax has to be made in both
// places.
constexpr char kUsage[] = "Usage: d88info <d88file> [image [track]]\n";

// Builds a track of 256-byte records with cylinder 0, head h, numbers 1 to sectors and size code
// 1. A record takes 16 header bytes and 256 data bytes, 272 in all, and the offsets expected
// further down are sums of that figure.
TrackBuilder side(int h, int sectors) {
  TrackBuilder track;
  for (int r = 1; r <= sectors; ++r) track.sector(0, h, r, 1, Bytes(256, 0));
  return track;
}

// Writes a fresh two.d88 for each test, made of an image with tracks followed by one that is a
// bare header. Tests that need other contents write their own file next to it in temp_, so the
// expectations built on path() and image_lines() stay valid.
class D88InfoTest : public CommandTest {
 protected:
  D88InfoTest() : CommandTest(D88INFO_PATH, "") {
    // Track 1 lands at 688 + 3 * 272 = 1504. Entry 5 points far past the end of the image, which
    // gives the listing a present track with nothing readable in it.
    first_ = ImageBuilder()
                 .name("ALPHA")
                 .media_type(0x10)
                 .track(0, side(0, 3))
                 .track(1, side(1, 2))
                 .track_offset(5, 99999)
                 .build();
    // The name mixes an escape character, a quote, a backslash and a byte above 0x7F, so that each
    // kind of escaping in the name field is exercised. Media type 0x77 is one the tool has no name
    // for.
    const Bytes second = ImageBuilder().name("BAD\x1b[2J\"\\\xff").media_type(0x77).build();
    // EXPECT rather than ASSERT, because the fatal GoogleTest macros return from the enclosing
    // function and do not compile in a constructor.
    EXPECT_TRUE(d88test::write_file(path(), d88test::concat({first_, second})));
  }
  std::string path() const { return (temp_.path() / "two.d88").string(); }
  // Image 1 starts where image 0 ends, so its offset is the size of first_. It has no tracks and
  // its size is the 688 header bytes. Control and high bytes of the name are expected as \x and
  // two hex digits, the quote and the backslash with a backslash before them, which keeps an image
  // to one line.
  std::string image_lines() const {
    const std::string size = std::to_string(first_.size());
    return "image=0 offset=0 size=" + size + " media=0x10 type=2DD name=\"ALPHA\"\n" +
           "image=1 offset=" + size +
           " size=688 media=0x77 type=unknown name=\"BAD\\x1b[2J\\\"\\\\\\xff\"\n";
  }

  // Kept after the file is written because image_lines() takes the size of image 0 and the offset
  // of image 1 from it.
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
  // Ids read cylinder/head/record/size code in hex. The entry outside the image is still listed,
  // with its raw offset, no records and an empty ids field, while tracks 2 to 4, which have no
  // entry, are left out.
  EXPECT_EQ(result.out,
            console_text("track=0 offset=688 records=3 ids=00/00/01/01 00/00/02/01 00/00/03/01\n"
                         "track=1 offset=1504 records=2 ids=00/01/01/01 00/01/02/01\n"
                         "track=5 offset=99999 records=0 ids=\n"));
  // An image without tracks gives an empty listing rather than an error.
  EXPECT_EQ(run({path(), "1"}).out, "");
}

TEST_F(D88InfoTest, ListsTheRecordsOfOneTrack) {
  // Image 1 is written last and cut short inside the data of its track's last record.
  Record marked;
  marked.r = 2;
  marked.n = 1;
  marked.data = Bytes(256, 0xE5);
  marked.density = 0x40;
  marked.deleted = 0x10;
  marked.status = 0xB0;
  // The walk therefore goes by the count of the record it has reached: record 0 says 5 and it goes
  // on, record 1 says 2 and two records have been read, so it stops.
  marked.count = 5;  // which does not end the walk there, but the next record's count does
  // The size code keeps the default of Record, shown as 03 in the expected id, which stands for
  // 1024 bytes. The listing has to give the stored length of 100 instead of working it out from
  // the code.
  Record odd;        // shorter than its size code says
  odd.r = 9;
  odd.data = Bytes(100, 1);
  // Track 0 holds one record of 16 + 1024 bytes, so track 2 starts at 688 + 1040 = 1728. The
  // marked record takes 272 bytes there, which puts the odd one at 2000.
  const Bytes first = ImageBuilder()
                          .track(0, TrackBuilder().sector(0, 0, 1, 3, Bytes(1024, 0)))
                          .track(2, TrackBuilder().record(marked).record(odd))
                          .track_offset(3, 99999)
                          .build();
  // The second record starts at 688 + 272 = 960 within this image. Its 1024 data bytes are the
  // last thing in the file, so whatever is cut from the end of the file comes out of them.
  const Bytes second =
      ImageBuilder().name("SECOND").track(1, side(1, 1).sector(0, 1, 2, 3, Bytes(1024, 7))).build();
  // Has to stay below 1024, or the cut would reach the record's header and the expected line would
  // no longer hold. With 24 gone, 1000 of the 1024 bytes are present.
  const std::size_t cut = 24;
  const Bytes whole = d88test::concat({first, second});
  const std::string file = (temp_.path() / "records.d88").string();
  ASSERT_TRUE(d88test::write_file(file, Bytes(whole.begin(), whole.end() - cut)));
  // Expected in all the cases, those that ask about image 0 included, because the file is indexed
  // as a whole before one image is picked. It is a warning, so the exit status stays 0.
  const std::string warning = "d88info: warning: " + file + ": image 1 is cut short: it records " +
                              std::to_string(second.size()) + " bytes, and the file holds " +
                              std::to_string(second.size() - cut) + " from its start\n";

  // A track that is absent, one whose entry points outside the image and the highest index, 163,
  // all give empty output and status 0. Asking for a track that is not there is not a mistake of
  // the caller, unlike asking for an image that is not there.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"one record",
       {"0", "0"},
       "record=0 offset=688 id=00/00/01/03 count=1 density=0x00 deleted=0x00 status=0x00 "
       "length=1024 present=1024\n"},
      {"a record with marks and a count of its own, then a short one",
       {"0", "2"},
       "record=0 offset=1728 id=00/00/02/01 count=5 density=0x40 deleted=0x10 status=0xb0 "
       "length=256 present=256\n"
       "record=1 offset=2000 id=00/00/09/03 count=2 density=0x00 deleted=0x00 status=0x00 "
       "length=100 present=100\n"},
      {"offsets from the start of the image, the last record cut short",
       {"1", "1"},
       "record=0 offset=688 id=00/01/01/01 count=2 density=0x00 deleted=0x00 status=0x00 "
       "length=256 present=256\n"
       "record=1 offset=960 id=00/01/02/03 count=2 density=0x00 deleted=0x00 status=0x00 "
       "length=1024 present=" +
           std::to_string(1024 - cut) + "\n"},
      {"a track the image does not have", {"0", "1"}, ""},
      {"a track whose entry lies outside the image", {"0", "3"}, ""},
      {"the last track", {"1", "163"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_text(c.out));
    EXPECT_EQ(result.err, console_text(warning));
  }
}

// Status 2 means the request was wrong, status 1 that the file could not be opened. In both cases
// standard output stays empty.
TEST_F(D88InfoTest, ReportsErrors) {
  // The reason is taken from strerror here too, since its wording differs between platforms.
  const std::string missing =
      std::string("d88info: cannot open missing.d88: ") + std::strerror(ENOENT) + "\n";
  const std::string no_image = "d88info: " + path() + " has no image 2 (it has 2)\n";
  // The rows also fix the order of the checks. Track 164 of missing.d88 is reported as a bad track
  // number with status 2, so numbers are checked before the file is opened. "-1" is taken as a bad
  // number but "-x" as an unknown option, and after "--" even "--help" is a file name. 1234567 is
  // refused as a number, without a look at how many images there are.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, kUsage},
      {{"a", "0", "1", "b"}, 2, kUsage},
      {{"--", "a", "0", "1", "b"}, 2, kUsage},
      {{"--bogus", path()}, 2, std::string("d88info: unknown option: --bogus\n") + kUsage},
      {{path(), "0", "-x"}, 2, std::string("d88info: unknown option: -x\n") + kUsage},
      {{"missing.d88"}, 1, missing},
      {{"--", "missing.d88"}, 1, missing},
      {{"--", "--help"},
       1,
       std::string("d88info: cannot open --help: ") + std::strerror(ENOENT) + "\n"},
      {{path(), "x"}, 2, "d88info: not an image number: x\n"},
      {{path(), "-1"}, 2, "d88info: not an image number: -1\n"},
      {{path(), "1234567"}, 2, "d88info: not an image number: 1234567\n"},
      {{path(), "0", "x"}, 2, "d88info: not a track number (0 to 163): x\n"},
      {{path(), "0", "-1"}, 2, "d88info: not a track number (0 to 163): -1\n"},
      {{path(), "0", "164"}, 2, "d88info: not a track number (0 to 163): 164\n"},
      {{"missing.d88", "0", "164"}, 2, "d88info: not a track number (0 to 163): 164\n"},
      {{path(), "2"}, 2, no_image},
      {{path(), "2", "0"}, 2, no_image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
  }
}

TEST_F(D88InfoTest, HelpAndVersion) {
  const std::string help =
      "Usage: d88info <d88file> [image [track]]\n"
      "Shows what a D88 disk image file holds, one line of key=value fields per item.\n"
      "\n"
      "  d88info <d88file>                  one line per image\n"
      "  d88info <d88file> <image>          one line per present track of the image\n"
      "  d88info <d88file> <image> <track>  one line per sector record of the track\n"
      "\n"
      "Images are counted from 0; a track is an index of the track table, 0 to 163.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "  --             take every argument after it as given, even one that starts with -\n"
      "\n"
      "Run 'man d88info' for the fields of each line, the messages and the exit statuses.\n";
  const std::string version = "d88info " TALVENRODE_VERSION
                              "\n"
                              "MIT License: see the LICENSE file that comes with "
                              "talvenrode-extract.\n";
  // Help is given even after a file that does not exist, so no input is opened first. With
  // "--version --bogus" the version wins, because the option that comes first ends the parsing
  // before the unknown one is reached.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"missing.d88", "0", "--help"}, help},
      {{"--version"}, version},
      {{"--version", "--bogus"}, version},
  };
  for (const auto& c : cases) {
    // Needs at least one argument in each row, since back() of an empty vector is undefined.
    SCOPED_TRACE(c.args.back());
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_text(c.out));
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(D88InfoTest, RefusesWhatIsPlainlyNotAD88File) {
  // A JPEG file with Exif data in big-endian order whose first tag (XResolution, one
  // rational) puts 00 01 00 00 where an image header holds the disk size: 256 bytes, so
  // that 64 "images" would fit in it.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 'E', 'x', 'i',  'f',  0,    0,
                'M',  'M',  0x00, 0x2A, 0,    0,    0,   8,   0x00, 0x01, 0x01, 0x1A,
                0x00, 0x05, 0,    0,    0,    1,    0,   0,   0,    0x1A};
  // Brings the file to 34 + 20000 = 20034 bytes, more than the 64 * 256 = 16384 that the 64
  // would-be images take up. Length alone can then not be the reason for the refusal.
  const Bytes rest = d88test::pattern(20000, 3);
  jpeg.insert(jpeg.end(), rest.begin(), rest.end());
  const std::string shorter = "it is shorter than one image header (688 bytes)";
  // Takes the size as text so that a negative one can be given as it should be printed, with its
  // sign and not as a large unsigned number.
  const auto records = [](const std::string& size) {
    return "its first image records a size of " + size +
           " bytes, less than one image header (688 bytes)";
  };
  // The rows sit on both sides of the limit: 687 bytes are too few for a header, while 688 zero
  // bytes hold a whole header whose recorded size, 0, is then what is wrong.
  const struct {
    const char* what;
    Bytes bytes;
    std::string why;
  } files[] = {
      {"empty", {}, shorter},
      {"short", Bytes(687, 0), shorter},
      {"a size of 0", Bytes(688, 0), records("0")},
      {"a size below a header", GameDiskBuilder().image().disk_size(687).build(), records("687")},
      {"a negative size", ImageBuilder().disk_size(-5).build(), records("-5")},
      {"JPEG", jpeg, records("256")},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    const std::string name = (temp_.path() / "not.d88").string();
    ASSERT_TRUE(d88test::write_file(name, file.bytes));
    // The refusal has to be the same however much is asked for. With image 5 it also shows that
    // the file is judged before the image number is compared with the number of images, as that
    // would end with status 2.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {name}, {name, "0"}, {name, "0", "0"}, {name, "5", "0"}}) {
      SCOPED_TRACE(args.size());
      const CommandResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                console_text("d88info: " + name + " is not a D88 file: " + file.why + "\n"));
    }
  }
}

TEST_F(D88InfoTest, WarnsOfTheQuirksOfRealFiles) {
  const Bytes image = ImageBuilder().track(0, side(0, 3)).build();
  const std::string size = std::to_string(image.size());
  // The media byte, type and name are what an ImageBuilder gives when they are not set, so a
  // change of its defaults shows up here.
  const auto line = [](std::size_t index, std::size_t offset, const std::string& size) {
    return "image=" + std::to_string(index) + " offset=" + std::to_string(offset) +
           " size=" + size + " media=0x00 type=2D name=\"TEST DISK\"\n";
  };
  std::string first_64;
  // A bare image is 688 bytes, so image i starts at 688 * i and the last one listed, 63, at 43344.
  for (std::size_t i = 0; i < 64; ++i) first_64 += line(i, 688 * i, "688");
  const std::string file = (temp_.path() / "quirks.d88").string();

  // None of these quirks fails the run. 300 spare bytes are too few for a header and are passed
  // over without a word, an image cut short is listed with the size it records, and a 65th image
  // is left out with a warning.
  const struct {
    const char* what;
    Bytes bytes;
    std::string out, err;
  } cases[] = {
      {"trailing bytes", d88test::concat({image, Bytes(300, 0x4E)}), line(0, 0, size), ""},
      {"last image cut short", d88test::concat({image, Bytes(image.begin(), image.end() - 100)}),
       line(0, 0, size) + line(1, image.size(), size),
       "d88info: warning: " + file + ": image 1 is cut short: it records " + size +
           " bytes, and the file holds " + std::to_string(image.size() - 100) +
           " from its start\n"},
      {"more than 64 images", d88test::concat(std::vector<Bytes>(65, ImageBuilder().build())),
       first_64,
       "d88info: warning: " + file +
           " holds more than 64 images; those past the 64th are not read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(d88test::write_file(file, c.bytes));
    const CommandResult result = run({file});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_text(c.out));
    EXPECT_EQ(result.err, console_text(c.err));
  }
}

TEST_F(D88InfoTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
#if defined(_WIN32)
  // GTEST_SKIP returns from the test, so on Windows the code below is still compiled but does not
  // run.
  GTEST_SKIP() << "Windows has no /dev/full, and a closed standard output is not a file there";
#endif
  RunOptions full;
  full.output_file = "/dev/full";
  RunOptions closed;
  closed.output_closed = true;
  // A write to /dev/full fails with ENOSPC although opening it succeeds, and a write to a closed
  // descriptor fails with EBADF. The message has to carry the error of the write itself.
  const struct {
    const char* what;
    RunOptions options;
    int error;
  } outputs[] = {{"full device", full, ENOSPC}, {"closed", closed, EBADF}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.what);
    // Each of these has something to print. A track without records would not do, since a run with
    // no output has no write that could fail.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {path()}, {path(), "0"}, {path(), "0", "0"}, {"--help"}, {"--version"}}) {
      SCOPED_TRACE(args.back());
      const CommandResult result = run(args, output.options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, std::string("d88info: cannot write standard output: ") +
                                std::strerror(output.error) + "\n");
    }
  }
}

/// A stream buffer that takes no byte.
class RefusingBuffer : public std::streambuf {
 protected:
  // No buffer area is set up, so each character written ends up here, and the end-of-file result
  // makes the stream set badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(D88InfoTest, WhatARunThrowsEndsItWithAMessage) {
  // A stream that throws on a failed write stands for whatever a run may throw.
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  // Turns that badbit into a std::ios_base::failure thrown from the middle of the run.
  out.exceptions(std::ios::badbit);
  std::ostringstream err;
  const std::string file = path();
  const char* const argv[] = {"d88info", file.c_str(), nullptr};
  // Called in this process, because a stream that throws cannot be handed to the separate program.
  // The exception has to be caught inside and come back as status 1.
  EXPECT_EQ(d88info::run_d88info(2, argv, out, err), 1);
  const std::string said = err.str();
  // rfind with position 0 is a test for the prefix. It also covers silence: for an empty string
  // the next check compares npos with a size of 0 minus 1, which are equal, and would pass.
  EXPECT_EQ(said.rfind("d88info: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST_F(D88InfoTest, NonAsciiPathsWork) {
  // No Western code page holds the name, so on Windows only the wide-character command
  // line and file API reach it; messages give it back in UTF-8.
  const fs::path folder = temp_.path() / fs::u8path(u8"フロッピー");
  // The conversion to std::string relies on C++17, as u8string() returns another type from C++20
  // on.
  const std::string there = (folder / fs::u8path(u8"二枚組.d88")).u8string();
  const std::string missing = (folder / fs::u8path(u8"無い.d88")).u8string();
  fs::create_directory(folder);
  // The listing does not mention the path, so the copy has to give the same lines as the original.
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
  // The file opens, but the first read is at address 0 of the process, which is not mapped, and
  // fails with EIO. This reaches the case where opening works and reading does not, which is
  // reported in the same words.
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
  // Records without data take their 16 header bytes and no more, so a track is 640,000 bytes long.
  // The record number is one byte and starts again at 0 after 255.
  for (int r = 0; r < 40000; ++r) long_track.sector(0, 0, r & 0xFF, 0, {});
  const Bytes file =
      ImageBuilder().track(0, long_track).track(1, long_track).track(2, side(0, 3)).build();
  const std::string big = (temp_.path() / "big.d88").string();
  ASSERT_TRUE(d88test::write_file(big, file));

  // Spells out the line a long track should give, with the record number as two lowercase hex
  // digits: record 31 becomes 00/00/1f/00, and record 256 is 00/00/00/00 again.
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
  // The bound counts records over the whole image, so 65535 - 40000 = 25535 are left for track 1,
  // which starts at 688 + 640000. Its records field gives the number listed, not the 40000 stored.
  // Track 2 gets no line, not even one with records=0.
  const std::string expected = line(0, 688, 40000) + line(1, 688 + 16 * 40000, 25535);
  // The sizes are compared first and the text inside EXPECT_TRUE, because EXPECT_EQ on a mismatch
  // would print both strings, each several hundred thousand characters long.
  EXPECT_EQ(result.out.size(), console_text(expected).size());
  EXPECT_TRUE(result.out == console_text(expected)) << "the first lines:\n"
                                                    << result.out.substr(0, 200);
}

}  // namespace
