// End-to-end tests of talvenrode list: the real binary in a fresh directory, compared by
// its exact output bytes and its exit status.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "tests/expect_json.h"
#include "tests/message_text.h"
#include "tests/toolkit_samples.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using Json = nlohmann::json;

// Eight digits and the closing NUL fill the nine bytes exactly. The padding keeps leading zeros,
// so a checksum of 0x1a reads 0000001a, the same width the text list and the JSON are expected to
// have.
std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

// ---- list -----------------------------------------------------------------------------

TEST_F(ToolkitTest, ListShowsEveryImageAndUsedSlot) {
  // The figures follow from tracks of 5,120 bytes, five sectors of 1,024. The longest free run,
  // 296,960 bytes, is 58 tracks, 21 to 78. FILE2000 has 102,912 bytes up to FILE2001 at track 20
  // offset 512, so its --grow of 65,535 is a ceiling, not the distance. The 2,560 readable bytes
  // of FILE2001 end with a sector: 512 left in the first, then two whole ones.
  const Mixed mixed;
  write_input(mixed.d88);
  const std::string size = grouped(mixed.first_size);
  // The images lie end to end, so image 2 starts after the first image and the 5,888 bytes of
  // image 1.
  const std::string offset_2 = grouped(mixed.first_size + 5888);
  const CommandResult result = run({"list", input()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      console_text(
          "image 0 at offset 0, " + size +
          " bytes, media 0x00 (2D), name \"\\x93~\\x82\\xcc\\x8f\\xe9 1\": disk 3 of the game, "
          "3 files\n"
          "  slot  name        track  offset    size    room  --grow  readable  state       crc32\n"
          "     0  FILE2000        0       0     300     512  65,535       300  intact      " +
          crc32_hex(mixed.intact) +
          "\n"
          "     1  FILE2001       20     512   4,096   4,096  65,535     2,560  partial     " +
          crc32_hex(cut_short(mixed.partly, 2560)) +
          "\n"
          "     2  FILE2002      200       0      16     256     256         0  unreadable  -\n"
          "  free for --relocate: 399,360 bytes, longest run 296,960 at track 21 offset 0\n"
          "\n"
          "image 1 at offset " +
          size +
          ", 5,888 bytes, media 0x00 (2D), name \"A\\x1b[2J\\x07\\\"\\\\\": not a disk of the "
          "game, the label differs\n"
          "\n"
          "image 2 at offset " +
          offset_2 +
          ", 688 bytes, media 0x20 (2HD), name \"\\x83 X\\x82\": not a disk of the game, the "
          "catalogue track cannot be read in full\n"));
}

TEST_F(ToolkitTest, ListJsonParsesBackFieldByField) {
  const Mixed mixed;
  write_input(mixed.d88);
  // Builds the fields an image has whether or not it is a disk of the game; the caller adds the
  // rest. The name comes in twice, as UTF-8 text and as the hex of the recorded bytes, because
  // decoding can lose bytes. The u8 literals convert to const char* only where they are plain
  // char, as before C++20.
  const auto image = [](int index, std::size_t offset, std::size_t size, int media,
                        const char* name, const char* name_hex) {
    return Json{{"index", index}, {"offset", offset}, {"size", size},
                {"media", media}, {"name", name},     {"name_hex", name_hex}};
  };
  // The hex is the Shift_JIS of the same name: 937e, 82cc and 8fe9 are the three characters, 20
  // the space and 31 the digit.
  Json first = image(0, 0, mixed.first_size, 0, u8"冬の城 1", "937e82cc8fe92031");
  first["game_disk"] = true;
  first["disk_number"] = 3;
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, and
  // another list becomes an array, so this is an array of three objects. Where the text list
  // prints a dash for the checksum of an unreadable file, the JSON has null.
  first["files"] = {{{"slot", 0},
                     {"name", "FILE2000"},
                     {"path", "000/FILE2000"},
                     {"track", 0},
                     {"offset", 0},
                     {"size", 300},
                     {"room", 512},
                     {"grow_room", 65535},
                     {"readable", 300},
                     {"state", "intact"},
                     {"crc32", crc32_hex(mixed.intact)}},
                    {{"slot", 1},
                     {"name", "FILE2001"},
                     {"path", "000/FILE2001"},
                     {"track", 20},
                     {"offset", 512},
                     {"size", 4096},
                     {"room", 4096},
                     {"grow_room", 65535},
                     {"readable", 2560},
                     {"state", "partial"},
                     {"crc32", crc32_hex(cut_short(mixed.partly, 2560))}},
                    {{"slot", 2},
                     {"name", "FILE2002"},
                     {"path", "000/FILE2002"},
                     {"track", 200},
                     {"offset", 0},
                     {"size", 16},
                     {"room", 256},
                     {"grow_room", 256},
                     {"readable", 0},
                     {"state", "unreadable"},
                     {"crc32", nullptr}}};
  // Control bytes stay themselves, and a byte that is no Shift_JIS becomes U+FFFD.
  first["free"] = {{"bytes", 399360},
                   {"longest_run", {{"bytes", 296960}, {"track", 21}, {"offset", 0}}}};
  // The same name that the text list prints with \x1b and \x07 escapes. The JSON is compared after
  // parsing, so the expected string holds the raw escape and bell bytes.
  Json second = image(1, mixed.first_size, 5888, 0, "A\x1b[2J\x07\"\\", "411b5b324a07225c");
  second.update({{"game_disk", false}, {"why", "label differs"}, {"files", Json::array()}});
  // 0x83 opens a two-byte character that 0x20 cannot complete, so it alone is replaced and the
  // space survives. The final 0x82 has nothing after it and is replaced too.
  Json third = image(2, mixed.first_size + 5888, 688, 0x20, u8"\uFFFD X\uFFFD", "83205882");
  third.update({{"game_disk", false}, {"why", "catalogue unreadable"}, {"files", Json::array()}});

  // On POSIX a path may hold any bytes; the document holds U+FFFD for what is not UTF-8.
  std::vector<std::pair<std::string, std::string>> paths = {{input(), input()}};
#if !defined(_WIN32)
  // The byte 0xff occurs nowhere in valid UTF-8, so this name cannot go into a JSON string as it
  // stands.
  const std::string odd = (temp_.path() / "odd\xff.d88").string();
  // A copy of the same D88 file, so the expected images hold for both paths and only the file
  // field differs.
  fs::copy_file(input(), odd);
  paths.push_back({odd, (temp_.path() / u8"odd\uFFFD.d88").string()});
#endif
  // path is what the command line gets, shown what the document must say; they are equal for the
  // ordinary name.
  for (const auto& [path, shown] : paths) {
    SCOPED_TRACE(shown);
    const CommandResult result = run({"list", path, "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // With exceptions off, a parse failure gives a discarded value, which the assertion below
    // reports along with the output.
    const Json got = Json::parse(result.out, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << "not UTF-8 JSON:\n" << result.out;
    EXPECT_TRUE(same_json(
        got, {{"file", shown}, {"images", {first, second, third}}, {"warnings", Json::array()}}));
  }
}

// Choosing one image must not renumber it or move its offset: both still count from the start of
// the file. The exact comparison also rules out the blank line that separates images in the full
// list.
TEST_F(ToolkitTest, ListImageShowsThatImageAlone) {
  const Mixed mixed;
  write_input(mixed.d88);
  const CommandResult result = run({"list", input(), "--image", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, console_text("image 1 at offset " + grouped(mixed.first_size) +
                                     ", 5,888 bytes, media 0x00 (2D), name "
                                     "\"A\\x1b[2J\\x07\\\"\\\\\": not a disk of the game, the "
                                     "label differs\n"));
  // Here the options come before the path, where the JSON test above puts them after it; both
  // orders must work.
  const CommandResult json = run({"list", "--json", "--image", "2", input()});
  EXPECT_EQ(json.status, 0);
  const Json got = Json::parse(json.out, nullptr, false);
  ASSERT_EQ(got["images"].size(), 1u) << json.out;
  EXPECT_EQ(got["images"][0]["index"], 2);
}

// As the reader takes the size field, and d88info shows it: signed. Image 1's negative
// size puts image 2 back at image 0, and so on, 64 times.
TEST_F(ToolkitTest, ListShowsANegativeSizeAsTheImageRecordsIt) {
  const Bytes first = GameDiskBuilder().build();
  // Signed before it is negated: minus an unsigned size would wrap round to a huge positive
  // number.
  const auto size = static_cast<std::int32_t>(first.size());
  write_input(d88test::concat({first, d88test::ImageBuilder().name("N").disk_size(-size).build()}));
  const CommandResult result = run({"list", input(), "--image", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text("image 1 at offset " + grouped(first.size()) + ", -" +
                                     grouped(first.size()) +
                                     " bytes, media 0x00 (2D), name \"N\": not a disk of the "
                                     "game, the catalogue track cannot be read in full\n"));
  // The warning appears although only image 1 was asked for, since it concerns the reading of the
  // whole file.
  EXPECT_EQ(result.err, console_text("talvenrode: warning: " + native(input()) +
                                     " holds more than 64 images; those past the 64th are not "
                                     "read\n"));
}

// A cut image is a warning and not a failure: the status stays 0, and the document is still
// complete JSON.
TEST_F(ToolkitTest, ListJsonCarriesTheWarnings) {
  const Bytes whole = GameDiskBuilder().tracks(1).file(0, 0, 0, Bytes(30, 1)).build();
  write_input(Bytes(whole.begin(), whole.end() - 100));
  // One string serves both checks. Standard error puts the program's name and the word warning
  // before it, while the JSON array holds it bare.
  const std::string warning = native(input()) + ": image 0 is cut short: it records " +
                              grouped(whole.size()) + " bytes, and the file holds " +
                              grouped(whole.size() - 100) + " from its start";
  const CommandResult result = run({"list", "--json", input()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, console_text("talvenrode: warning: " + warning + "\n"));
  const Json got = Json::parse(result.out, nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << result.out;
  EXPECT_EQ(got["warnings"], Json::array({warning}));
}

TEST_F(ToolkitTest, ListOutputThatCannotBeWrittenFailsTheRun) {
#if defined(_WIN32)
  // The skip returns from the test at run time only, so the lines below must still compile on
  // Windows.
  GTEST_SKIP() << "Windows has no /dev/full";
#endif
  write_input(Sample().d88);
  RunOptions full;
  // Linux fails each write to this device with ENOSPC, as a full disk would. The run must notice
  // that even if its output is short enough to sit in a buffer until the end.
  full.output_file = "/dev/full";
  const CommandResult result = run({"list", input()}, full);
  EXPECT_EQ(result.status, 1);
  // The system's own wording is taken from strerror, so the test does not depend on how a C
  // library phrases it.
  EXPECT_EQ(result.err, std::string("talvenrode: cannot write standard output: ") +
                            std::strerror(ENOSPC) + "\n");
}

}  // namespace
