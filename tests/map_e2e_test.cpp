// End-to-end tests of talvenrode map and diff: the real binary in a fresh directory,
// compared by its exact output bytes, its exit status and the files it leaves.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/command_test.h"
#include "tests/expect_json.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"
#include "tests/six_file_disk.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Tree;
using d88test::tree_of;
using Json = nlohmann::json;

/// A small disk of the game with a file, an overlap, data, damage and a missing sector,
/// then an image that is not a disk of the game, then another disk of the game.
Bytes small_disks() {
  // Places are given as slot, track and unit of 256 bytes. Slot 0 covers bytes 0 to 299 of track
  // 0, and slot 1 starts at unit 1, byte 256, so the two share bytes 256 to 299. Slot 2 at unit 4
  // starts at byte 1,024, the second sector.
  ImageBuilder game = GameDiskBuilder()
                          .name("SMALL")
                          .file(0, 0, 0, d88test::pattern(300, 1))
                          .entry(1, 0, 1, 100)  // into slot 0
                          .file(2, 0, 4, d88test::pattern(1024, 2))
                          .image();
  // Records count from 0 and sectors from 1: this puts a nonzero byte in sector 3, which no file
  // owns, so its first unit shows as data. The next line gives sector 4 an error status.
  game.track_at(0).records()[2].data[0] = 0x41;
  game.track_at(0).records()[3].status = 0xB0;
  auto& track1 = game.track_at(1).records();
  // Takes sector 2 out of track 1 altogether, so the map has to show it as missing and not as
  // damaged.
  track1.erase(track1.begin() + 1);
  // OTHER is built without tracks, so it has no catalogue to read. It stands in the middle so that
  // the disk after it shows whether image numbers skip.
  return d88test::concat({game.build(), ImageBuilder().name("OTHER").build(),
                          GameDiskBuilder().name("SECOND").disk_number(2).build()});
}

/// Sets or clears an environment variable for the programs the test starts.
void set_environment(const char* name, const char* value) {
#if defined(_WIN32)
  // An empty value removes the variable here, so Windows cannot have it set but empty. The one
  // case that needs this uses a terminal, which is skipped there.
  _putenv_s(name, value != nullptr ? value : "");
#else
  // Null and the empty string differ on POSIX: null removes the variable, while an empty string
  // leaves it set with no value. The colour cases rely on the difference.
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Runs the real binary with NO_COLOR cleared before each test, so that the environment of whoever
// starts the tests does not change the output, and cleared again afterwards, so that a value set
// by one test does not reach the next.
class MapTest : public CommandTest {
 protected:
  MapTest() : CommandTest(TALVENRODE_PATH) {}
  void SetUp() override { set_environment("NO_COLOR", nullptr); }
  void TearDown() override { set_environment("NO_COLOR", nullptr); }

  // The note a run leaves for an image it cannot draw. The caller passes number and quoted name
  // together, as in image 1 "OTHER", and converts the result with console_text where line ends may
  // differ.
  std::string not_mapped(const std::string& image) const {
    return "talvenrode: " + input() + ": " + image +
           " is not a disk of the game (the catalogue track cannot be read in full); it has no "
           "map\n";
  }
};

// Rows for the tracks from first to last, both included, with no unit in use: five sectors of four
// units each, one dot for 256 bytes.
std::string free_rows(int first, int last) {
  std::string rows;
  for (int t = first; t <= last; ++t) {
    // A row takes 32 characters with its line end and one more for the NUL, so 40 leaves room to
    // spare.
    char row[40];
    std::snprintf(row, sizeof row, "%5d  .... .... .... .... ....\n", t);
    rows += row;
  }
  return rows;
}

TEST_F(MapTest, TheTerminalMapOfEachDiskOfTheGame) {
  write_input(small_disks());
  const CommandResult result = run({"map", input()});
  EXPECT_EQ(result.status, 0);
  const std::string legend =
      ". free  : data  # catalogue  ! overlap  - missing  * damaged sector\n";
  const std::string catalogue = "   79  #### #### #### #### ####\n";
  // The damage mark takes the place of the space after its sector, so columns stay aligned.
  // FILE0002 can grow to 5,120 bytes: from track 0 offset 1,024 to track 1 offset 1,024, where the
  // missing sector begins. FILE0000 and FILE0001 stop at offset 1,024, where FILE0002 starts. The
  // longest run is 77 tracks of 5,120 bytes, 2 to 78; on the empty disk it is 79 tracks.
  EXPECT_EQ(result.out,
            console_text("image 0 \"SMALL\"\n"
                         "disk 1 of the game, 3 files, tracks 0 to 79\n"
                         "track  R1   R2   R3   R4   R5\n"
                         "    0  A!.. CCCC :... ....*....\n"
                         "    1  .... ---- .... .... ....\n" +
                         free_rows(2, 78) + catalogue + legend +
                         "free for --relocate: 397,568 bytes, longest run 394,240 at track 2 "
                         "offset 0\n"
                         "mark  name        slot  track  offset    size    room  --grow\n"
                         "   A  FILE0000       0      0       0     300     512   1,024\n"
                         "   B  FILE0001       1      0     256     100     256     768\n"
                         "   C  FILE0002       2      0   1,024   1,024   1,024   5,120\n"
                         "* track 0 sector 4: status 0xb0, deleted mark 0x00\n"
                         "! track 0 sector 1 bytes 256-299: FILE0000, FILE0001\n"
                         "\n"
                         "image 2 \"SECOND\"\n"
                         "disk 2 of the game, 0 files, tracks 0 to 79\n"
                         "track  R1   R2   R3   R4   R5\n" +
                         free_rows(0, 78) + catalogue + legend +
                         "free for --relocate: 404,480 bytes, longest run 404,480 at track 0 "
                         "offset 0\n"));
  // The image that is no disk of the game is told of on standard error only, and the run still
  // succeeds.
  EXPECT_EQ(result.err, console_text(not_mapped("image 1 \"OTHER\"")));
  // The input lies outside the work directory, so an empty tree means that the run left no file
  // there.
  expect_tree(tree_of(work()), {});
}

TEST_F(MapTest, ColourOnlyOnATerminalAndNeverWithNoColorOrNever) {
  write_input(small_disks());
  const struct {
    const char* what;
    std::vector<std::string> options;
    bool terminal;
    // Null and empty are separate cases: NO_COLOR counts only when it holds something, and then it
    // wins even over --color always.
    const char* no_color;  // null: not set
    bool colour;
  } cases[] = {
      {"a terminal", {}, true, nullptr, true},
      {"a terminal, NO_COLOR set", {}, true, "1", false},
      {"a terminal, NO_COLOR empty", {}, true, "", true},
      {"a terminal, --color never", {"--color", "never"}, true, nullptr, false},
      {"a terminal, --color always, NO_COLOR set", {"--color", "always"}, true, "1", false},
      {"a pipe", {}, false, nullptr, false},
      {"a pipe, --color auto", {"--color", "auto"}, false, nullptr, false},
      {"a pipe, --color always", {"--color", "always"}, false, nullptr, true},
      {"a pipe, --color always, NO_COLOR set", {"--color", "always"}, false, "1", false},
  };
  // Run through a pipe with NO_COLOR cleared, so this is the map without escapes that each case
  // must come back to.
  const std::string plain = run({"map", input()}).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(_WIN32)
    if (c.terminal) continue;  // a POSIX pseudo-terminal drives these
#endif
    // Must come before the run, because the child process inherits the environment as it is when
    // it starts.
    set_environment("NO_COLOR", c.no_color);
    RunOptions options;
    options.output_terminal = c.terminal;
    std::vector<std::string> args = {"map", input()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = run(args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("\x1b[") != std::string::npos, c.colour);
    // Colour adds escapes and nothing else; a terminal ends lines in CR LF.
    std::string seen;
    // Copies the output without its escapes. At an escape byte the index jumps to the m that ends
    // the sequence, and the loop's own step passes it, so ESC [ 3 1 m A leaves just A. This counts
    // on the escapes being colour sequences, which end in m.
    for (std::size_t at = 0; at < result.out.size(); ++at) {
      if (result.out[at] == '\x1b') {
        at = result.out.find('m', at);
        continue;
      }
      if (c.terminal && result.out[at] == '\r') continue;
      seen += result.out[at];
    }
    EXPECT_EQ(seen, plain);
  }
}

TEST_F(MapTest, JsonGivesTheMapsOfTheDisksAskedFor) {
  write_input(small_disks());
  const CommandResult all = run({"map", input(), "--json"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, console_text(not_mapped("image 1 \"OTHER\"")));
  const Json json = Json::parse(all.out);
  EXPECT_EQ(json["file"], input());
  // The array holds only the images that have a map, so position and index part ways: the second
  // element is image 2.
  ASSERT_EQ(json["images"].size(), 2u);
  EXPECT_EQ(json["images"][0]["index"], 0);
  EXPECT_EQ(json["images"][1]["index"], 2);
  EXPECT_EQ(json["images"][1]["name"], "SECOND");
  EXPECT_EQ(json["images"][1]["disk_number"], 2);
  EXPECT_EQ(json["images"][0]["tracks"].size(), 80u);
  // Sectors are listed from 0 here, so element 3 is sector 4, the one given the error status.
  EXPECT_EQ(json["images"][0]["tracks"][0]["sectors"][3]["status"], 0xB0);
  // A missing sector keeps its place in the array with found set to false, and one run of 1,024
  // bytes stands for the whole of it. Leaving it out would shift the sectors after it.
  EXPECT_EQ(json["images"][0]["tracks"][1]["sectors"][1],
            Json({{"sector", 2},
                  {"found", false},
                  {"runs", {{{"offset", 0}, {"length", 1024}, {"owner", "missing"}}}}}));

  const CommandResult second = run({"map", input(), "--json", "--image", "2"});
  EXPECT_EQ(second.status, 0);
  // No note about image 1 this time, as it was not asked for.
  EXPECT_EQ(second.err, "");
  const Json only = Json::parse(second.out);
  ASSERT_EQ(only["images"].size(), 1u);
  EXPECT_TRUE(same_json(only["images"][0], json["images"][1]));
}

TEST_F(MapTest, AFileWithNoDiskOfTheGameSaysSo) {
  write_input(ImageBuilder().name("OTHER").build());
  const std::string note = not_mapped("image 0 \"OTHER\"");
  // Shared by the plain and the SVG run, which both say it on standard output. The JSON run must
  // not, since the line would spoil the document; there an empty array says the same.
  const std::string none = input() + " holds no disk of the game\n";
  const CommandResult text = run({"map", input()});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, console_text(none));
  EXPECT_EQ(text.err, console_text(note));

  const CommandResult json = run({"map", input(), "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(
      same_json(Json::parse(json.out), Json({{"file", input()}, {"images", Json::array()}})));
  EXPECT_EQ(json.err, console_text(note));

  const CommandResult svg = run({"map", input(), "--svg", "map.svg"});
  EXPECT_EQ(svg.status, 0);
  EXPECT_EQ(svg.out, console_text(none));
  // The SVG is written even with nothing to draw, and carries the message as text, so whoever
  // asked for the file gets one.
  const Bytes picture = d88test::read_file(work() / "map.svg");
  EXPECT_NE(std::string(picture.begin(), picture.end()).find("holds no disk of the game"),
            std::string::npos);
}

TEST_F(MapTest, TheSvgIsTheSameOnEveryRunAndGoesWhereItIsAsked) {
  write_input(small_disks());
  const CommandResult first = run({"map", input(), "--svg", "a.svg"});
  EXPECT_EQ(first.status, 0);
  // Standard output stays empty when the picture goes to a file.
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, console_text(not_mapped("image 1 \"OTHER\"")));
  const CommandResult again = run({"map", "--svg", "b.svg", input()});
  EXPECT_EQ(again.status, 0);
  const Bytes svg = d88test::read_file(work() / "a.svg");
  // Stops the test here if the file is missing or tiny; the next line reads its first five bytes
  // and would otherwise run past the end.
  ASSERT_GT(svg.size(), 1000u);
  EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
  // Comparing the whole tree shows two things at once: both runs gave the same bytes, and no
  // temporary file was left beside them.
  expect_tree(tree_of(work()), {{"a.svg", svg}, {"b.svg", svg}});

  // The same bytes on standard output, LF line ends on every platform.
  const CommandResult out = run({"map", input(), "--svg", "-"});
  EXPECT_EQ(out.status, 0);
  // Compared without console_text, since an SVG on standard output must match the file byte for
  // byte.
  EXPECT_EQ(out.out, std::string(svg.begin(), svg.end()));
}

TEST_F(MapTest, AnSvgPathThatCannotBeWrittenIsRefusedBeforeAnything) {
  write_input(small_disks());
  fs::create_directory(work() / "folder");
  // Kept for comparison after each case. The input is outside the work directory, so the tree
  // check would not notice a change to it.
  const Bytes d88 = d88test::read_file(input());
  struct Case {
    std::string what, path, err;
  };
  std::vector<Case> cases = {
      {"the D88 file itself", input(),
       "talvenrode: will not overwrite " + input() + ": it is the D88 file being read\n"},
      {"a directory", "folder",
       "talvenrode: will not overwrite folder: it is a directory, not a regular file\n"},
      {"a name of a directory", "new/",
       "talvenrode: will not write new/: a name ending in a separator names a directory\n"},
      {"a missing directory", "absent/map.svg",
       std::string("talvenrode: cannot create absent/map.svg: ") + std::strerror(ENOENT) + "\n"},
  };
#if !defined(_WIN32)
  // Beside the work directory, whose tree the test reads.
  const std::string fifo = (temp_.path() / "fifo").string();
  // Opening a FIFO for writing normally waits for a reader, so a run that opened the path before
  // looking at its type would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Another name for the input: comparing path strings would miss it, so the refusal has to rest
  // on which file the path leads to.
  fs::create_symlink(input(), work() / "link.svg");
  cases.push_back(
      {"a FIFO, which must not hold the run up", fifo,
       "talvenrode: will not overwrite " + fifo + ": it is a FIFO, not a regular file\n"});
  cases.push_back({"a link to the D88 file", "link.svg",
                   "talvenrode: will not overwrite link.svg: it is the D88 file being read\n"});
#endif
  // Taken once the folder and the link exist, so it is the state that each refused run must leave
  // as it was.
  const Tree there = tree_of(work());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult result = run({"map", input(), "--svg", c.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Paths in messages have the platform's own separators.
    EXPECT_EQ(result.err, console_message(c.err));
    expect_tree(tree_of(work()), there);
    EXPECT_EQ(d88test::read_file(input()), d88);
  }
}

TEST_F(MapTest, AnSvgIsNotWrittenOverTheFileStandardInputReads) {
  write_input(small_disks());
  const Bytes d88 = d88test::read_file(input());
  RunOptions from_file;
  // The command line gives the input only as a dash, so the program has to find out which file its
  // standard input is to see that the SVG would replace it.
  from_file.input_file = input();  // as after < input.d88
  const CommandResult result = run({"map", "-", "--svg", input()}, from_file);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text("talvenrode: will not overwrite " + input() +
                                     ": it is the D88 file being read\n"));
  EXPECT_EQ(d88test::read_file(input()), d88);
  // Through a pipe, standard input is no file an SVG could take the place of.
  RunOptions piped;
  // Uses the bytes read at the start. This run must come last, because it succeeds and puts the
  // SVG where the D88 file was.
  piped.input = std::string(d88.begin(), d88.end());
  const CommandResult through_pipe = run({"map", "-", "--svg", input()}, piped);
  EXPECT_EQ(through_pipe.status, 0) << through_pipe.err;
  const Bytes svg = d88test::read_file(input());
  EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
}

TEST_F(MapTest, AnSvgThroughALinkReplacesItsTargetAndKeepsItsMode) {
#if defined(_WIN32)
  GTEST_SKIP() << "std::filesystem of the mingw-w64 runtime makes no symbolic links on Windows, "
                  "and a Windows file has no mode bits";
#else
  write_input(small_disks());
  fs::create_directory(work() / "maps");
  ASSERT_TRUE(d88test::write_file(work() / "maps" / "disk.svg", Bytes(3, 'x')));
  // Group may read and others may not, which a file newly made under a common umask of 022 would
  // not have (0644). A replacement that did not carry the mode over would therefore show.
  ASSERT_EQ(chmod((work() / "maps" / "disk.svg").c_str(), 0640), 0);
  // The target is relative, so it is resolved from the directory of the link and not from that of
  // the process.
  fs::create_symlink("maps/disk.svg", work() / "link.svg");
  const CommandResult result = run({"map", input(), "--svg", "link.svg"});
  EXPECT_EQ(result.status, 0);
  // Renaming a finished file onto the link's own name would leave a regular file here and the old
  // bytes in maps; this check and the next rule both out.
  EXPECT_TRUE(fs::is_symlink(work() / "link.svg"));
  const Bytes svg = d88test::read_file(work() / "maps" / "disk.svg");
  EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
  struct stat status {};
  ASSERT_EQ(stat((work() / "maps" / "disk.svg").c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(fs::directory_iterator(work() / "maps")->path().filename(), "disk.svg");
#endif
}

TEST_F(MapTest, ImagesThatCannotBeMappedAndWrongCommandLines) {
  write_input(small_disks());
  const std::string usage =
      "Usage: talvenrode map <d88file> [--image N] [--json] [--svg FILE] [--against OLD] "
      "[--color WHEN]\n";
  // Status 1 is for a proper request that this file cannot meet, status 2 for a wrong command
  // line, which also prints the usage. Asking for image 1 by number fails, though a map of the
  // whole file just notes it. Image 3 is out of range because three images are numbered 0 to 2.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--image", "1"},
       1,
       "talvenrode: " + input() +
           ": image 1 \"OTHER\" is not a disk of the game (the catalogue track cannot be read "
           "in full); it has no map\n"},
      {{"--image", "3"}, 1, "talvenrode: " + input() + " has no image 3 (it has 3)\n"},
      {{"--image", "-1"}, 2, "talvenrode: --image: not an image number: -1\n" + usage},
      {{"--json", "--svg", "x.svg"}, 2, "talvenrode: --json excludes --svg\n" + usage},
      {{"--color", "sometimes"},
       2,
       "talvenrode: --color: not auto, always or never: sometimes\n" + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"map", input()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    // For the case that names x.svg, this shows that the options are checked before the file is
    // created.
    expect_tree(tree_of(work()), {});
  }
  // Help that was asked for is a success and goes to standard output, unlike the usage printed
  // after a mistake.
  const CommandResult help = run({"map", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(console_text(usage)), std::string::npos) << help.out;
}

TEST_F(MapTest, OutputThatCannotBeWrittenFailsTheRun) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no /dev/full";
#else
  write_input(small_disks());
  RunOptions full;
  full.output_file = "/dev/full";
  // The text map, the JSON and the SVG each have to report the failed write; covering one form
  // would not show that the others do.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"map", input()}, {"map", input(), "--json"}, {"map", input(), "--svg", "-"}}) {
    SCOPED_TRACE(args.back());
    const CommandResult result = run(args, full);
    EXPECT_EQ(result.status, 1);
    // The note about image 1 comes first, then the error. The text is compared without
    // console_text, as this branch is not compiled on Windows.
    EXPECT_EQ(result.err, not_mapped("image 1 \"OTHER\"") +
                              "talvenrode: cannot write standard output: " + std::strerror(ENOSPC) +
                              "\n");
  }
#endif
}

// ---- Maps that compare -----------------------------------------------------------------

struct EditCase {
  // Shown in failure traces, and also compared in the test below to single out the case that adds
  // a file, so a new wording has to be changed there too.
  const char* name;
  const char* path;  // of the file edited, below work
  // The whole new content of the file, written over the extracted one or, for an add, as a new
  // file.
  Bytes bytes;
  // Placed at the end of the insert command: empty for the edit that stays where it is, --relocate
  // or --add for the others.
  std::vector<std::string> options;  // of insert
  /// The units that differ, as track, sector and offset, and the line of the file.
  std::vector<std::vector<int>> units;
  // Looked for as a line of its own in the terminal map and as a text element in the SVG, so it
  // must not contain characters that XML escapes.
  std::string note;
};

std::vector<EditCase> edit_cases() {
  using six_file_disk::flipped;
  using six_file_disk::kFile1;
  std::vector<std::vector<int>> moved;  // 2,100 bytes at track 0 offset 0: nine units
  // Unit u falls in sector u / 4 + 1 at offset u % 4 * 256, so the last one, u = 8, is sector 3
  // offset 0. Eight units hold 2,048 bytes, and the remaining 52 need the ninth.
  for (int u = 0; u < 9; ++u) moved.push_back({0, u / 4 + 1, u % 4 * 256});
  // Its old place, two units, now data; its entry (slot 0) on the catalogue track.
  moved.insert(moved.end(), {{3, 1, 0}, {3, 1, 256}, {79, 3, 768}});
  // The units of each case stand in order of track, sector and offset, because the test compares
  // arrays and order counts. The moved file needs --relocate, having outgrown two units of 512
  // bytes together. The added one takes three units for 700 bytes, plus the unit that holds its
  // catalogue entry.
  return {
      {"an edit in place",
       "000/FILE0001",
       flipped(kFile1, 280),
       {},
       {{3, 3, 256}},
       "FILE0001 changed where it lies"},
      {"a move",
       "000/FILE0000",
       d88test::pattern(2100, 1),
       {"--relocate"},
       moved,
       "FILE0000 moved from track 3 offset 0 to track 0 offset 0"},
      {"an add",
       "000/FILE0099",
       d88test::pattern(700, 9),
       {"--add"},
       {{0, 1, 0}, {0, 1, 256}, {0, 1, 512}, {79, 4, 256}},
       "FILE0099 added at track 0 offset 0"},
  };
}

TEST_F(MapTest, AgainstTheDiskBeforeItMarksWhatAnInsertChanged) {
  for (const EditCase& c : edit_cases()) {
    SCOPED_TRACE(c.name);
    // Each case uses the same names below work, so what the last one left, above all its edits,
    // has to go first or insert would pick it up again.
    fs::remove_all(work());
    fs::create_directories(work());
    ASSERT_TRUE(d88test::write_file(work() / "old.d88", six_file_disk::game_disk().build()));
    ASSERT_EQ(run({"extract", "old.d88", "-C", "edits"}).status, 0);
    // Extract has made the folder by now, so an edit replaces the file it wrote. In the add case
    // this creates a file that the old disk does not have.
    ASSERT_TRUE(d88test::write_file(work() / "edits" / fs::u8path(c.path), c.bytes));
    std::vector<std::string> insert = {"insert", "old.d88", "-C", "edits", "-o", "new.d88"};
    insert.insert(insert.end(), c.options.begin(), c.options.end());
    // Without a new disk the comparisons below would mean nothing, so the test stops here if
    // insert fails.
    ASSERT_EQ(run(insert).status, 0);

    const CommandResult json = run({"map", "new.d88", "--against", "old.d88", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json against = Json::parse(json.out)["images"][0]["against"];
    EXPECT_EQ(against["file"], "old.d88");
    // Built in the form the program prints, so that one comparison covers the number of units,
    // their places and their order.
    Json units = Json::array();
    for (const auto& unit : c.units) {
      units.push_back({{"track", unit[0]}, {"sector", unit[1]}, {"offset", unit[2]}});
    }
    EXPECT_EQ(against["units"], units);
    EXPECT_EQ(against["units_differ"], c.units.size());
    // The files it names are those diff names.
    const Json diff = Json::parse(run({"diff", "old.d88", "new.d88", "--json"}).out);
    std::vector<std::string> named, by_diff;
    for (const Json& file : against["files"]) named.push_back(file["name"]);
    for (const Json& file : diff["images"][0]["files"]) {
      // Side a is the old disk and b the new one. An added file has no a, so its name comes from
      // b.
      by_diff.push_back(file["a"].is_null() ? file["b"]["name"] : file["a"]["name"]);
    }
    EXPECT_EQ(named, by_diff);

    // The terminal map says the same; the SVG outlines as many units.
    const CommandResult text = run({"map", "new.d88", "--against", "old.d88"});
    ASSERT_EQ(text.status, 0);
    // The edit in place has one unit and so covers the singular; the move has twelve, nine new,
    // two old and one for the entry, and the add has four.
    const std::string head = "against old.d88: " + std::to_string(c.units.size()) +
                             (c.units.size() == 1 ? " unit differs" : " units differ") +
                             ", with their marks now:\n";
    EXPECT_NE(text.out.find(console_text(head)), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(console_text("\n  " + c.note + "\n")), std::string::npos) << text.out;
    const CommandResult svg = run({"map", "new.d88", "--against", "old.d88", "--svg", "-"});
    ASSERT_EQ(svg.status, 0);
    std::size_t outlined = 0;
    // Counts the outlines by searching again just past the start of each match, until none is
    // left.
    for (std::size_t at = svg.out.find("class=\"changed\""); at != std::string::npos;
         at = svg.out.find("class=\"changed\"", at + 1)) {
      ++outlined;
    }
    EXPECT_EQ(outlined, c.units.size());
    EXPECT_NE(svg.out.find(">" + c.note + "</text>"), std::string::npos);

    // Every file keeps its mark: the legends before and after differ only in the file edited.
    const auto legend = [this](const std::string& d88) {
      const std::string out = run({"map", d88}).out;
      std::map<std::string, char> marks;  // by name
      // A legend row is a line end, three spaces, the mark, two spaces and the name, which puts
      // the mark at at + 4 and the name at at + 7. Rows of the track map can start with spaces
      // too, so the check for two spaces and FILE at at + 5 sorts them out.
      for (std::size_t at = out.find("\n   "); at != std::string::npos;
           at = out.find("\n   ", at + 1)) {
        if (out.compare(at + 5, 6, "  FILE") == 0) marks[out.substr(at + 7, 8)] = out[at + 4];
      }
      return marks;
    };
    std::map<std::string, char> before = legend("old.d88");
    const std::map<std::string, char> after = legend("new.d88");
    // Two empty legends would be equal as well, so this first makes sure that the rows were found.
    EXPECT_EQ(before.size(), 6u);
    // Marks go by slot, not by place, which is why a moved file keeps its own. A to Z stand for 0
    // to 25 and a is 26, so 29 is d.
    if (std::string(c.name) == "an add") before["FILE0099"] = 'd';  // slot 153: 153 % 62 = 29
    EXPECT_EQ(after, before);
  }
}

}  // namespace
