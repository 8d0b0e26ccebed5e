// End-to-end tests of talvenrode diff: the real binary on D88 files made in a fresh
// directory, compared by its exact output, its exit status (0 same, 1 differ, 2 trouble)
// and, after an insert, by exactly the files the insert wrote.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "tests/command_test.h"
#include "tests/expect_json.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::TrackBuilder;
using Json = nlohmann::json;

/// Two disks of the game and between them an image that is not one.
Bytes three_images(const ImageBuilder& other = ImageBuilder().name("OTHER").track(
                       0, TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5))),
                   const Bytes& file_1 = d88test::pattern(300, 1)) {
  // The arguments of file() are slot, track, place in the track and contents. The place counts in
  // units of 256 bytes, so the 2 of FILE0001 is offset 512, and FILE0000 with its 300 bytes has
  // room to grow to 512. Several tests repeat the lengths and pattern seeds used here and have to
  // change along with them.
  return d88test::concat({GameDiskBuilder()
                              .name("ONE")
                              .file(0, 0, 0, file_1)
                              .file(1, 0, 2, d88test::pattern(1500, 2))
                              .build(),
                          other.build(),
                          GameDiskBuilder()
                              .name("TWO")
                              .disk_number(2)
                              .file(0, 0, 0, d88test::pattern(200, 3))
                              .file(5, 3, 0, d88test::pattern(2000, 4))
                              .build()});
}

// Eight digits with leading zeros, as diff prints them, and one more char for the terminating
// null. crc32 returns an unsigned long, hence the l in the format.
std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

class DiffTest : public CommandTest {
 protected:
  DiffTest() : CommandTest(TALVENRODE_PATH) {}
};

TEST_F(DiffTest, AFileAgainstItselfIsTheSameAndNothingIsPrinted) {
  write("a.d88", three_images());
  const CommandResult result = run({"diff", "a.d88", "a.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The same bytes under another name, so that the result cannot come from the two paths being
  // equal.
  write("b.d88", three_images());
  EXPECT_EQ(run({"diff", "a.d88", "b.d88"}).status, 0);
  const CommandResult json = run({"diff", "a.d88", "b.d88", "--json"});
  EXPECT_EQ(json.status, 0);
  // With --json a document is printed even when there is nothing to report. Json::array() is
  // needed for the empty list, since an empty pair of braces would make a null.
  EXPECT_TRUE(same_json(Json::parse(json.out), Json({{"a", "a.d88"},
                                                     {"b", "b.d88"},
                                                     {"same", true},
                                                     {"stored_differently", false},
                                                     {"images", Json::array()}})));
}

TEST_F(DiffTest, AfterAnInsertExactlyTheFilesWrittenAreNamed) {
  write("game.d88", three_images());
  // Extraction makes a folder per image, named by its index in three digits. Slot 5 of the disk
  // numbered 2 comes out as FILE1005, hence the path 002/FILE1005 used below.
  ASSERT_EQ(run({"extract", "game.d88", "-C", "edit"}).status, 0);
  // One file grows within its room, one changes a byte, one is left as it was.
  Bytes grown = d88test::read_file(work() / "edit" / "000" / "FILE0000");
  grown.push_back('!');
  ASSERT_TRUE(d88test::write_file(work() / "edit" / "000" / "FILE0000", grown));
  Bytes changed = d88test::read_file(work() / "edit" / "002" / "FILE1005");
  changed[1000] ^= 0xFF;
  ASSERT_TRUE(d88test::write_file(work() / "edit" / "002" / "FILE1005", changed));
  // Written to a new file so that game.d88 stays as it was and can serve as the left side of the
  // comparison.
  ASSERT_EQ(run({"insert", "game.d88", "-o", "new.d88", "-C", "edit"}).status, 0);

  // The contents before the edit, with the lengths and seeds three_images gives to slot 0 of the
  // first disk and slot 5 of the last.
  const Bytes before_0 = d88test::pattern(300, 1);
  const Bytes before_5 = d88test::pattern(2000, 4);
  const CommandResult result = run({"diff", "game.d88", "new.d88"});
  EXPECT_EQ(result.status, 1);
  // A size that changed is shown with an arrow and one that did not is shown once, with a comma at
  // the thousands. Image 1 and the untouched files are not mentioned.
  EXPECT_EQ(result.out, console_text("image 0 \"ONE\":\n"
                                     "  FILE0000: size 300 -> 301, crc32 " +
                                     crc32_hex(before_0) + " -> " + crc32_hex(grown) +
                                     ", track 0 offset 0\n"
                                     "image 2 \"TWO\":\n"
                                     "  FILE1005: size 2,000, crc32 " +
                                     crc32_hex(before_5) + " -> " + crc32_hex(changed) +
                                     ", track 3 offset 0\n"));
  EXPECT_EQ(result.err, "");

  const CommandResult as_json = run({"diff", "game.d88", "new.d88", "--json"});
  EXPECT_EQ(as_json.status, 1);
  const Json json = Json::parse(as_json.out);
  EXPECT_EQ(json["same"], false);
  EXPECT_EQ(json["stored_differently"], false);
  ASSERT_EQ(json["images"].size(), 2u);
  // The index is the position in the D88 file and not in this list, so the second entry says 2.
  EXPECT_EQ(json["images"][0]["index"], 0);
  EXPECT_EQ(json["images"][1]["index"], 2);
  EXPECT_TRUE(same_json(json["images"][0]["files"][0], Json({{"slot", 0},
                                                             {"a",
                                                              {{"name", "FILE0000"},
                                                               {"track", 0},
                                                               {"offset", 0},
                                                               {"size", 300},
                                                               {"crc32", crc32_hex(before_0)}}},
                                                             {"b",
                                                              {{"name", "FILE0000"},
                                                               {"track", 0},
                                                               {"offset", 0},
                                                               {"size", 301},
                                                               {"crc32", crc32_hex(grown)}}}})));
  EXPECT_EQ(json["images"][1]["files"][0]["slot"], 5);
  // A change inside a file is reported under files and nowhere else. If the same bytes turned up
  // under bytes or sectors as well, one edit would be counted twice.
  for (const Json& image : json["images"]) {
    EXPECT_EQ(image["files"].size(), 1u);
    EXPECT_EQ(image["fields"], Json::array());
    EXPECT_EQ(image["bytes"], Json::array());
    EXPECT_EQ(image["sectors"], Json::array());
    EXPECT_EQ(image["records"], Json::array());
  }
}

TEST_F(DiffTest, EachKindOfDifferenceInItsOwnWords) {
  const Bytes base = three_images();
  // Gives the position in the D88 file of a data byte of image 0, whose tracks have five sectors
  // of 16 header and 1024 data bytes each. Sectors count from 1: track 1, sector 3, byte 700 is
  // 688 + 7 * 1040 + 16 + 700 = 8684. It does not hold for the images after the first.
  const auto data_byte = [](int track, int r, int offset) {
    return 688 + static_cast<std::size_t>(track * 5 + r - 1) * 1040 + 16 +
           static_cast<std::size_t>(offset);
  };
  struct Case {
    std::string what;
    Bytes b;
    std::string out;
  };
  std::vector<Case> cases;
  {
    Bytes b = base;
    b[0x1A] = 0x10;
    cases.push_back({"a header field only", b, "image 0 \"ONE\":\n  write-protect 0x00 -> 0x10\n"});
  }
  {
    Bytes b = base;
    // Image 0 has its two files on track 0, so a byte on track 1 belongs to neither and is named
    // by track and sector.
    b[data_byte(1, 3, 700)] = 0x41;
    cases.push_back({"a byte outside every file", b,
                     "image 0 \"ONE\":\n  track 1 sector 3: byte 700 differs\n"});
  }
  {
    Bytes b = base;
    // Bytes 400 to 415 lie between the end of FILE0000 at 300 and the start of FILE0001 at 512.
    // The sixteen neighbours have to be reported as one range.
    for (int i = 0; i < 16; ++i) b[data_byte(0, 1, 400 + i)] = 0x41;  // past FILE0000's end
    b[data_byte(0, 2, 10)] ^= 1;                                      // inside FILE0001
    // Going back 8 from the first data byte reaches byte 8 of the 16-byte sector header.
    b[data_byte(0, 4, 0) - 8] = 0x10;                                 // sector 4's status byte
    Bytes file_1 = d88test::pattern(1500, 2);
    const std::string before = crc32_hex(file_1);
    // Byte 10 of sector 2 is byte 1034 of the track, and less the start at 512 that is byte 522 of
    // the file. The same change is made here to get the checksum diff should show.
    file_1[512 + 10] ^= 1;  // FILE0001 starts half way into sector 1
    cases.push_back({"bytes in a file's room, a file's byte and a status byte", b,
                     "image 0 \"ONE\":\n"
                     "  FILE0001: size 1,500, crc32 " +
                         before + " -> " + crc32_hex(file_1) +
                         ", track 0 offset 512\n"
                         "  track 0 sector 1: bytes 400-415 differ\n"
                         "  track 0 sector 4: status 0x00 -> 0x10\n"});
  }
  // Such an image has no files to compare, so its records are matched by their ids and the report
  // says that the data differ without giving a position.
  cases.push_back({"a record of an image that is not a disk of the game",
                   three_images(ImageBuilder().name("OTHER").track(
                       0, TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE4)))),
                   "image 1 \"OTHER\":\n  track 0 sector 00/00/01/01: data differ\n"});
  cases.push_back({"an image on one side only",
                   d88test::concat({base, ImageBuilder().name("FOURTH").build()}),
                   "image 3 \"FOURTH\": only in b.d88\n"});
  // The disks are equal but the files are not, which still counts as a difference: status 1, with
  // a line that names no image.
  cases.push_back({"bytes past the last image", d88test::concat({base, Bytes(7, 0)}),
                   "a.d88 and b.d88 hold the same disks, stored differently\n"});
  write("a.d88", base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("b.d88", c.b);
    const CommandResult result = run({"diff", "a.d88", "b.d88"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, console_text(c.out));
  }
}

TEST_F(DiffTest, TroubleExitsTwo) {
  write("a.d88", three_images());
  write("short.d88", Bytes(100, 0));
  // A file that cannot be read is named whichever side it is on. In the last row b.d88 is the name
  // of the missing argument from the usage line, not a file.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"a.d88", "missing.d88"},
       std::string("talvenrode: cannot open missing.d88: ") + std::strerror(ENOENT) + "\n"},
      {{"missing.d88", "a.d88"},
       std::string("talvenrode: cannot open missing.d88: ") + std::strerror(ENOENT) + "\n"},
      {{"a.d88", "short.d88"},
       "talvenrode: short.d88 is not a D88 file: it is shorter than one image header (688 "
       "bytes)\n"},
      {{"a.d88"},
       "talvenrode: b.d88 is required\nUsage: talvenrode diff <a.d88> <b.d88> [--json]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"diff"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
  }
#if !defined(_WIN32)
  // The extra byte makes diff print its line about different storage. Two equal files print
  // nothing, and then there would be no write to fail. The failed write has to turn the status
  // from 1 into 2, so that a lost report is not taken for a plain difference.
  write("b.d88", d88test::concat({three_images(), Bytes(1, 0)}));
  RunOptions full;
  full.output_file = "/dev/full";
  const CommandResult result = run({"diff", "a.d88", "b.d88"}, full);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, std::string("talvenrode: cannot write standard output: ") +
                            std::strerror(ENOSPC) + "\n");
#endif
}

}  // namespace
