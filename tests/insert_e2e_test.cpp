// End-to-end tests of `talvenrode insert`: the real binary in a fresh directory, in the
// loop a user runs (extract, edit, insert, extract again), compared by exact bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "disk/layout.h"
#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/command_test.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"
#include "tests/output_cases.h"
#include "tests/six_file_disk.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;
using d88test::tree_of;

using Edits = std::vector<std::pair<std::string, Bytes>>;  // path below work -> new bytes

Bytes first(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

using namespace six_file_disk;

class InsertTest : public CommandTest {
 protected:
  InsertTest() : CommandTest(TALVENRODE_PATH, "") {}

  fs::path dir() const { return work(); }
  CommandResult talvenrode(const std::vector<std::string>& args) { return run(args); }
  /// Extracts `d88` into `into`, as a user would before editing.
  void extract(const std::string& d88, const std::string& into) {
    const CommandResult result = talvenrode({"extract", d88, "-C", into});
    // 3: a file of a damaged disk came out only in part, which some cases want.
    ASSERT_TRUE(result.status == 0 || result.status == 3) << result.err;
  }
  /// Writes `d88` as game.d88, extracts it into work and applies `edits` there.
  void prepare(const Bytes& d88, const Edits& edits, bool extracted = true) {
    write("game.d88", d88);
    if (extracted) extract("game.d88", "work");
    for (const auto& [path, bytes] : edits) write("work/" + path, bytes);
  }
  CommandResult insert(const std::vector<std::string>& options = {},
                       const std::string& output = "out.d88") {
    std::vector<std::string> args = {"insert", "game.d88", "-o", output, "-C", "work"};
    args.insert(args.end(), options.begin(), options.end());
    return talvenrode(args);
  }
  /// The names in the test's directory but for work and game.d88.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name != "work" && name != "game.d88") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---- The whole loop -------------------------------------------------------------------

struct RoundTrip {
  const char* name;
  Bytes d88;
  Edits edits;
  std::vector<std::string> options;
  std::string out;
};

std::vector<RoundTrip> round_trips() {
  d88test::ImageBuilder out_of_order = game_disk().image();
  auto& records = out_of_order.track_at(10).records();
  std::reverse(records.begin(), records.end());
  const Bytes second_disk =
      GameDiskBuilder().name("TALVENRODE 2").disk_number(2).file(0, 0, 0, pattern(50, 7)).build();
  const char kRest[] = "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n";
  return {
      {"same size",
       game_disk().build(),
       {{"000/FILE0001", flipped(kFile1, 500)}},
       {},
       std::string("work/000/FILE0001: 1,000 -> 1,000 bytes\n") + kRest},
      {"smaller",
       game_disk().build(),
       {{"000/FILE0001", first(kFile1, 10)}},
       {},
       std::string("work/000/FILE0001: 1,000 -> 10 bytes\n") + kRest},
      {"grown inside its room",
       game_disk().build(),
       {{"000/FILE0000", pattern(512, 1)}},
       {},
       std::string("work/000/FILE0000: 300 -> 512 bytes\n") + kRest},
      {"grown across a track boundary",
       game_disk().build(),
       {{"000/FILE0002", pattern(2304, 3)}},
       {"--grow"},
       std::string("work/000/FILE0002: 200 -> 2,304 bytes\n") + kRest},
      {"grown up to the catalogue",
       game_disk().build(),
       {{"000/FILE0004", pattern(1024, 5)}},
       {"--grow"},
       std::string("work/000/FILE0004: 100 -> 1,024 bytes\n") + kRest},
      {"a non-game image between game images",
       d88test::concat({game_disk().build(), d88test::ImageBuilder().name("UTILITY DISK").build(),
                        second_disk}),
       {{"000/FILE0000", pattern(400, 1)}, {"002/FILE1000", flipped(pattern(50, 7), 0)}},
       {},
       "work/000/FILE0000: 300 -> 400 bytes\n"
       "work/002/FILE1000: 50 -> 50 bytes\n"
       "wrote out.d88: 2 files changed, 5 unchanged, 0 not present\n"},
      {"sectors stored out of order",
       out_of_order.build(),
       {{"000/FILE0005", pattern(3000, 60)}},
       {},
       std::string("work/000/FILE0005: 3,000 -> 3,000 bytes\n") + kRest},
  };
}

TEST_F(InsertTest, ExtractingTheOutputGivesTheEditedFiles) {
  for (const RoundTrip& trip : round_trips()) {
    SCOPED_TRACE(trip.name);
    fs::remove_all(dir() / "work");
    fs::remove_all(dir() / "again");
    prepare(trip.d88, trip.edits);

    const CommandResult result = insert(trip.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_message(trip.out));
    EXPECT_EQ(result.err, "");
    extract("out.d88", "again");
    expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
    EXPECT_EQ(read("out.d88").size(), trip.d88.size());
  }
}

TEST_F(InsertTest, OnlyTheWrittenFilesAndTheirSizesChange) {
  const Bytes other_image = d88test::ImageBuilder().name("UTILITY DISK").build();
  const Bytes trailing = pattern(300, 99);
  const Bytes new0 = pattern(500, 1);
  const Bytes new1 = flipped(kFile1, 999);
  const Bytes new2 = pattern(2100, 3);
  prepare(d88test::concat({game_disk().build(), other_image, trailing}),
          {{"000/FILE0000", new0}, {"000/FILE0001", new1}, {"000/FILE0002", new2}});

  const CommandResult result = insert({"--grow"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The builder writes each file's bytes at its place and its size into its entry; all
  // else it makes is the same as before.
  const Bytes expected = d88test::concat(
      {game_disk().file(0, 3, 0x00, new0).file(1, 3, 0x08, new1).file(2, 3, 0x13, new2).build(),
       other_image, trailing});
  const Bytes output = read("out.d88");
  EXPECT_TRUE(output == expected) << d88test::byte_differences(output, expected);
}

TEST_F(InsertTest, DryRunSaysWhatWouldChangeAndWritesNothing) {
  prepare(game_disk().build(), {{"000/FILE0000", pattern(500, 1)}});
  const CommandResult result = insert({"-n"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message("work/000/FILE0000: 300 -> 500 bytes\n"
                                        "would write out.d88: 1 file changed, 5 unchanged, 0 not "
                                        "present\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(others(), std::vector<std::string>{});
}

TEST_F(InsertTest, OutputMayBeTheInput) {
  prepare(game_disk().build(), {{"000/FILE0003", pattern(90, 40)}});
  const CommandResult result = insert({}, "game.d88");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message("work/000/FILE0003: 100 -> 90 bytes\n"
                                        "wrote game.d88: 1 file changed, 5 unchanged, 0 not "
                                        "present\n"));
  EXPECT_EQ(others(), std::vector<std::string>{});
  extract("game.d88", "again");
  expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
}

TEST_F(InsertTest, UnchangedFilesGiveACopyAndStrayNamesAWarning) {
  prepare(game_disk().build(), {{"000/FILE0099", Bytes(5, 1)},  // slot 0x099 is empty
                                {"007/FILE0000", Bytes(5, 2)},  // there is no image 7
                                {"000/notes.txt", Bytes(5, 3)},
                                {"FILE0001", Bytes(5, 4)}});  // the flat name
  fs::remove(dir() / "work/000/FILE0003");
  const CommandResult result = insert();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message("wrote out.d88: 0 files changed, 5 unchanged, 1 not present, "
                            "3 not read\n"));
  EXPECT_EQ(
      result.err,
      console_message("talvenrode: warning: work/000/FILE0099: no used slot has this name; it "
                      "is left out\n"
                      "talvenrode: warning: work/007/FILE0000 is not read: that file is read "
                      "from work/000/FILE0000\n"
                      "talvenrode: warning: work/FILE0001 is not read: that file is read from "
                      "work/000/FILE0001\n"));
  EXPECT_TRUE(read("out.d88") == read("game.d88"));
}

// The warnings of reading the input come before what was written, on one stream too.
TEST_F(InsertTest, WarningsOfTheInputComeBeforeTheWroteLine) {
  std::vector<Bytes> images = {game_disk().build()};
  images.resize(65, d88test::ImageBuilder().build());
  prepare(d88test::concat(images), {{"000/FILE0000", flipped(kFile0, 10)}});
  const std::string warning =
      "talvenrode: warning: game.d88 holds more than 64 images; those past the 64th are not "
      "read\n";
  const std::string changed = "work/000/FILE0000: 300 -> 300 bytes\n";
  CommandResult result =
      run({"insert", "game.d88", "-o", "out.d88", "-C", "work"}, ErrorStream::kIntoOutput);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message(warning + changed +
                            "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n"));
  result =
      run({"patch", "create", "game.d88", "-C", "work", "-o", "p.bps"}, ErrorStream::kIntoOutput);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message(warning + changed +
                            "wrote p.bps: 1 file changed, 5 unchanged, 0 not present\n"));
  result =
      run({"patch", "apply", "game.d88", "p.bps", "-o", "applied.d88"}, ErrorStream::kIntoOutput);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message(warning + "000/FILE0000: 300 -> 300 bytes\n"
                                                  "wrote applied.d88: 1 file changed\n"));
}

TEST_F(InsertTest, NonAsciiPathsWork) {
  // No Western code page holds these names, so on Windows only the wide-character
  // command line and file API reach them.
  const std::string input =
      u8"\u30c7\u30a3\u30b9\u30af/\u51ac\u306e\u57ce.d88";             // ディスク/冬の城.d88
  const std::string work = u8"\u4f5c\u696d";                           // 作業
  const std::string output = u8"\u30c7\u30a3\u30b9\u30af/\u65b0.d88";  // ディスク/新.d88
  write(input, game_disk().build());
  extract(input, work);
  write(work + "/000/FILE0000", pattern(400, 1));

  const CommandResult result = talvenrode({"insert", input, "-o", output, "-C", work});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message(work + "/000/FILE0000: 300 -> 400 bytes\nwrote " + output +
                                        ": 1 file changed, 5 unchanged, 0 not present\n"));
  EXPECT_EQ(result.err, "");
  extract(output, "again");
  expect_tree(tree_of(dir() / "again"), tree_of(at(work)));
}

// ---- Refusals -------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  Bytes d88;
  Edits edits;
  std::vector<std::string> options;
  std::string err;        // the refusals, before the closing line
  bool extracted = true;  // whether work is made by extract before the edits
  /// What the refusals propose, as options instead of `options`, which then succeeds;
  /// none: the refusals name no way out.
  std::vector<std::string> fix = {};
};

std::vector<RefusalCase> refusal_cases() {
  d88test::ImageBuilder missing = game_disk().image();
  auto& track10 = missing.track_at(10).records();
  track10.erase(track10.begin() + 1);
  const Bytes clash = d88test::concat({game_disk("A").build(), game_disk("B").build()});
  d88test::ImageBuilder damaged = game_disk().image();
  damaged.track_at(0).records()[2].status = 0xB0;  // track 0 sector 3: no file goes there
  return {
      {"too big without --grow",
       game_disk().build(),
       {{"000/FILE0000", pattern(600, 1)}},
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; with --grow "
       "it may have up to 2,048\n",
       true,
       {"--grow"}},
      {"too big even for --grow",
       game_disk().build(),
       {{"000/FILE0000", pattern(2100, 1)}},
       {},
       "talvenrode: work/000/FILE0000: 2,100 bytes do not fit its room of 512 bytes; even "
       "--grow lets it have no more than 2,048; --relocate would move it to track 0 offset 0\n",
       true,
       {"--relocate"}},
      {"too big even for --grow, and the reserved tracks in the way",
       game_disk().build(),
       {{"000/FILE0000", pattern(2100, 1)}},
       {"--add", "--reserve", "0-2", "--reserve", "4-78"},
       "talvenrode: work/000/FILE0000: 2,100 bytes do not fit its room of 512 bytes; even "
       "--grow lets it have no more than 2,048; the reserved tracks stand in the way: "
       "--relocate without --reserve would move it to track 0 offset 0\n",
       true,
       {"--add", "--relocate"}},
      {"two too big, each moved in turn",
       game_disk().build(),
       {{"000/FILE0000", pattern(2100, 1)}, {"000/FILE0002", pattern(2500, 3)}},
       {"--grow"},
       "talvenrode: work/000/FILE0000: would overwrite 52 bytes of work/000/FILE0001; "
       "--relocate would move it to track 0 offset 0\n"
       "talvenrode: work/000/FILE0002: would overwrite 100 bytes of work/000/FILE0003; "
       "--relocate would move it to track 0 offset 2,304\n",
       true,
       {"--grow", "--relocate"}},
      {"too big, and no free run would hold it",
       GameDiskBuilder().tracks(3).file(0, 0, 0, pattern(300, 1)).build(),
       {{"000/FILE0000", pattern(16000, 1)}},
       {},
       "talvenrode: work/000/FILE0000: 16,000 bytes do not fit its room of 512 bytes; even "
       "--grow lets it have no more than 15,360; no free run would hold it for --relocate: the "
       "largest is 14,848 bytes (track 0 offset 512)\n"},
      {"too big, and nothing free after it",
       game_disk().entry(6, 3, 0x02, 10).build(),
       {{"000/FILE0000", pattern(600, 1)}},
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; no free "
       "bytes follow it, for --grow to take; --relocate would move it to track 0 offset 0\n",
       true,
       {"--relocate"}},
      {"onto another file with --grow",
       game_disk().build(),
       {{"000/FILE0000", pattern(2100, 1)}},
       {"--grow"},
       "talvenrode: work/000/FILE0000: would overwrite 52 bytes of work/000/FILE0001; "
       "--relocate would move it to track 0 offset 0\n",
       true,
       {"--grow", "--relocate"}},
      {"onto the catalogue and three files in it with --grow",
       game_disk().entry(6, 79, 0x10, 10).entry(7, 79, 0x11, 10).entry(8, 79, 0x12, 10).build(),
       {{"000/FILE0004", pattern(6000, 5)}},
       {"--grow"},
       "talvenrode: work/000/FILE0004: would overwrite 4,976 bytes of the catalogue (track 79), "
       "work/000/FILE0006 and 2 more; --relocate would move it to track 0 offset 0\n",
       true,
       {"--grow", "--relocate"}},
      {"onto the catalogue",
       game_disk().build(),
       {{"000/FILE0004", pattern(1025, 5)}},
       {"--grow"},
       "talvenrode: work/000/FILE0004: would overwrite 1 byte of the catalogue (track 79); "
       "--relocate would move it to track 0 offset 0\n",
       true,
       {"--grow", "--relocate"}},
      {"onto another image's catalogue, read through a track of this one",
       d88test::lend_catalogue(GameDiskBuilder().file(0, 20, 0, pattern(600, 12)).image(),
                               GameDiskBuilder().name("B").disk_number(2).image(), 20, 0, 308),
       {{"000/FILE0000", pattern(600, 1)}},
       {},
       "talvenrode: work/000/FILE0000: would overwrite 276 bytes of the catalogue of image 1 "
       "(read through track 20)\n"},
      // Image 1's negative size puts image 2 where image 0 lies, and so on, 64 times.
      {"where another image lies too",
       d88test::concat({game_disk().build(),
                        d88test::ImageBuilder()
                            .name("N")
                            .disk_size(-static_cast<std::int32_t>(game_disk().build().size()))
                            .build()}),
       {{"000/FILE0000", flipped(kFile0, 10)}},
       {},
       "talvenrode: warning: game.d88 holds more than 64 images; those past the 64th are not "
       "read\n"
       "talvenrode: work/000/FILE0000: the data of track 3 sector 1 lies where image 2 does "
       "too, and writing it would change that image\n"},
      {"an empty file",
       game_disk().build(),
       {{"000/FILE0003", {}}},
       {},
       "talvenrode: work/000/FILE0003: it is empty, and a size of 0 would mark its slot empty\n"},
      {"a missing sector",
       missing.build(),
       {{"000/FILE0005", pattern(3000, 60)}},
       {},
       "talvenrode: work/000/FILE0005: needs track 10 sector 2, which the disk does not have\n"},
      // Slot 6 starts inside slot 0's bytes.
      {"overlapping catalogue entries",
       game_disk().entry(6, 3, 1, 400).build(),
       {{"000/FILE0000", flipped(kFile0, 280)}},
       {},
       "talvenrode: work/000/FILE0000: would overwrite 44 bytes of work/000/FILE0006\n"},
      {"two disks of one number with --flat",
       clash,
       {{"FILE0000", pattern(300, 9)}},
       {"--flat"},
       "talvenrode: cannot insert with --flat: image 0 \"A\" and image 1 \"B\" are both disk 1, "
       "whose files have the same names; without --flat each image's files have a directory of "
       "their own\n",
       false},
      {"no free run long enough",
       GameDiskBuilder().tracks(3).file(0, 0, 0, pattern(300, 1)).build(),
       {{"000/FILE0000", pattern(16000, 1)}},
       {"--relocate"},
       "talvenrode: work/000/FILE0000: 16,000 bytes need 63 free units in a row; the largest "
       "free run is 14,848 bytes (track 0 offset 512)\n"},
      {"every track reserved",
       game_disk().build(),
       {{"000/FILE0001", pattern(3000, 2)}},
       {"--relocate", "--reserve", "0-78"},
       "talvenrode: work/000/FILE0001: 3,000 bytes need 12 free units in a row; no unit is "
       "free outside the reserved tracks; the reserved tracks stand in the way: without "
       "--reserve it would go to track 0 offset 0\n",
       true,
       {"--relocate"}},
      // Units 0-7 and 12-59 of track 0 on are free outside the reserved tracks; sector 3 of
      // track 0 (units 8-11) is damaged. Without them, the first run of 63 units is on
      // track 4 from unit 9, past slot 3.
      {"the longest run outside the reserved tracks, on a damaged disk",
       damaged.build(),
       {{"000/FILE0001", pattern(16000, 2)}},
       {"--relocate", "--reserve", "4-78"},
       "talvenrode: work/000/FILE0001: 16,000 bytes need 63 free units in a row; the largest "
       "free run outside the reserved tracks is 12,288 bytes (track 0 offset 3,072); the "
       "reserved tracks stand in the way: without --reserve it would go to track 4 offset "
       "2,304\n",
       true,
       {"--relocate"}},
      {"an empty slot whose entry still holds a place",
       game_disk().entry(0x99, 5, 2, 0).build(),
       {{"000/FILE0099", pattern(700, 9)}},
       {"--add"},
       "talvenrode: work/000/FILE0099: the entry of empty slot 0x099 is not blank (track 5 "
       "offset 512); --add fills only an entry of zeros\n"},
      {"a name past the catalogue's last slot",
       game_disk().build(),
       {{"000/FILE0200", pattern(700, 9)}},
       {"--add"},
       "talvenrode: work/000/FILE0200: there is no slot 0x200 to add it to; a catalogue has "
       "slots 0x000 to 0x1FF\n"},
      {"every refusal at once",
       game_disk().build(),
       {{"000/FILE0000", pattern(600, 1)}, {"000/FILE0003", {}}, {"000/FILE0004", Bytes(70000)}},
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; with --grow "
       "it may have up to 2,048\n"
       "talvenrode: work/000/FILE0003: it is empty, and a size of 0 would mark its slot empty\n"
       "talvenrode: work/000/FILE0004: 70,000 bytes are more than a catalogue entry can give a "
       "file (65,535)\n"},
  };
}

TEST_F(InsertTest, RefusalWritesNothing) {
  const Bytes existing = pattern(100, 77);
  for (const RefusalCase& refusal : refusal_cases()) {
    SCOPED_TRACE(refusal.name);
    fs::remove_all(dir() / "work");
    fs::remove(dir() / "out.d88");
    prepare(refusal.d88, refusal.edits, refusal.extracted);
    const std::string err =
        console_message(refusal.err + "talvenrode: nothing written to out.d88\n");

    CommandResult result = insert(refusal.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(others(), std::vector<std::string>{});

    write("out.d88", existing);
    result = insert(refusal.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(others(), std::vector<std::string>{"out.d88"});
    EXPECT_TRUE(read("out.d88") == existing);

    // Standard output gets the D88 file only once every check has passed.
    result = insert(refusal.options, "-");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              console_message(refusal.err + "talvenrode: nothing written to standard output\n"));

    // What the refusals propose works, and puts each file where they said.
    const bool proposes = refusal.err.find("--relocate would") != std::string::npos ||
                          refusal.err.find("without --reserve") != std::string::npos;
    if (proposes) {
      EXPECT_FALSE(refusal.fix.empty());
    }
    if (refusal.fix.empty()) continue;
    fs::remove(dir() / "out.d88");
    result = insert(refusal.fix);
    EXPECT_EQ(result.status, 0) << result.err;
    for (std::size_t at = refusal.err.find(" to track "); at != std::string::npos;
         at = refusal.err.find(" to track ", at + 1)) {
      const std::string place = refusal.err.substr(at, refusal.err.find('\n', at) - at);
      EXPECT_NE(result.out.find(console_text(place + "\n")), std::string::npos) << place << "\n"
                                                                                << result.out;
    }
    extract("out.d88", "again");
    expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
    fs::remove_all(dir() / "again");
  }
}

TEST_F(InsertTest, MissingOutputIsAUsageErrorButForADryRun) {
  prepare(game_disk().build(), {{"000/FILE0000", pattern(400, 1)}});
  CommandResult result = talvenrode({"insert", "game.d88", "-C", "work"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_message("talvenrode: -o is required, unless -n is given\n"
                            "Usage: talvenrode insert <d88file> [-o OUT] [-C DIR] [--flat] "
                            "[--grow] [--relocate] [--reserve TRACKS] [--add] [-n]\n"));

  result = talvenrode({"insert", "game.d88", "-C", "work", "-n"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message("work/000/FILE0000: 300 -> 400 bytes\n"
                            "would write a new D88 file: 1 file changed, 5 unchanged, 0 "
                            "not present\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(others(), std::vector<std::string>{});

  // --output is -o by its long name.
  result = talvenrode({"insert", "game.d88", "-C", "work", "--output", "q.d88"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(others(), std::vector<std::string>{"q.d88"});
}

// ---- Moving and adding files ----------------------------------------------------------

/// The D88 file's bytes read by the layout of a D88 file alone, apart from every library of
/// this project: so that where a file was placed is seen in the very bytes written.
class RawD88 {
 public:
  explicit RawD88(const Bytes& bytes) : bytes_(bytes) {}

  struct File {
    int track = -1;
    int offset = 0;  // in bytes
    Bytes bytes;
  };

  /// Slot `slot` of image `image`: what its catalogue entry says, and the bytes it names,
  /// taken from the sectors' data where the track table and the records' headers say.
  File file(int image, int slot) const {
    std::size_t base = 0;
    for (int i = 0; i < image; ++i) base += le32(base + 0x1C);  // the image's size
    Bytes catalogue;
    for (int r = 1; r <= 5; ++r) append_sector(base, 79, r, catalogue);
    const std::size_t entry = 0x0B00 + 4 * static_cast<std::size_t>(slot);
    File file;
    file.track = catalogue.at(entry);
    file.offset = catalogue.at(entry + 1) * 256;
    const std::size_t size = catalogue.at(entry + 2) | catalogue.at(entry + 3) << 8;
    Bytes run;
    for (int t = file.track; run.size() < file.offset + size && t < 164; ++t) {
      for (int r = 1; r <= 5; ++r) append_sector(base, t, r, run);
    }
    if (run.size() >= file.offset + size) {
      file.bytes.assign(run.begin() + file.offset, run.begin() + file.offset + size);
    }
    return file;
  }

 private:
  std::uint32_t le16(std::size_t at) const { return bytes_.at(at) | bytes_.at(at + 1) << 8; }
  std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }

  /// Appends the data of sector `r` of track `track` (cylinder track / 2, head track % 2),
  /// walking the track's records from its first.
  void append_sector(std::size_t base, int track, int r, Bytes& out) const {
    const std::uint32_t first = le32(base + 0x20 + 4 * static_cast<std::size_t>(track));
    if (first == 0) return;
    std::size_t record = base + first;
    const std::uint32_t count = le16(record + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t length = le16(record + 0x0E);
      if (bytes_.at(record) == track / 2 && bytes_.at(record + 1) == track % 2 &&
          bytes_.at(record + 2) == r) {
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(record + 16),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(record + 16 + length));
        return;
      }
      record += 16 + length;
    }
  }

  const Bytes& bytes_;
};

struct Placed {
  int slot;
  int track;
  int offset;
};

struct PlacedTrip {
  const char* name;
  Edits edits;
  std::vector<std::string> options;
  std::string out;
  std::vector<Placed> placed;  // where the output's catalogue says each placed file lies
  Bytes d88 = game_disk().build();
};

// game_disk() has tracks 0 to 2 free.
std::vector<PlacedTrip> placed_trips() {
  return {
      {"moved to the first free run",
       {{"000/FILE0001", pattern(3000, 2)}},
       {"--relocate"},
       "work/000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 0 "
       "offset 0\n"
       "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n",
       {{1, 0, 0}}},
      {"moved, where --grow would have let it grow",
       {{"000/FILE0000", pattern(1500, 1)}},
       {"--relocate"},
       "work/000/FILE0000: 300 -> 1,500 bytes, moved from track 3 offset 0 to track 0 offset 0; "
       "with --grow it would grow where it lies\n"
       "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n",
       {{0, 0, 0}}},
      {"grown where it lies, with --grow",
       {{"000/FILE0000", pattern(1500, 1)}},
       {"--relocate", "--grow"},
       "work/000/FILE0000: 300 -> 1,500 bytes\n"
       "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n",
       {{0, 3, 0}}},
      {"added to an empty slot",
       {{"000/FILE0099", pattern(700, 9)}},
       {"--add"},
       "work/000/FILE0099: 700 bytes, added at track 0 offset 0\n"
       "wrote out.d88: 0 files changed, 1 added, 6 unchanged, 0 not present\n",
       {{0x99, 0, 0}}},
      {"moved and added, off reserved tracks",
       {{"000/FILE0099", pattern(700, 9)}, {"000/FILE0001", pattern(3000, 2)}},
       {"--relocate", "--add", "--reserve", "0-1", "--reserve=1"},
       "work/000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 2 "
       "offset 0\n"
       "work/000/FILE0099: 700 bytes, added at track 2 offset 3,072\n"
       "wrote out.d88: 1 file changed, 1 added, 5 unchanged, 0 not present\n",
       {{1, 2, 0}, {0x99, 2, 3072}}},
      // Image 1 reads its catalogue from track 0 of image 0, from offset 324 of sector 1 to
      // offset 307 of sector 2: those units are not free, though they hold only zeros.
      {"moved past the units another image's catalogue is read from",
       {{"000/FILE0001", pattern(3000, 2)}},
       {"--relocate"},
       "work/000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 0 "
       "offset 1,536\n"
       "wrote out.d88: 1 file changed, 5 unchanged, 0 not present\n",
       {{1, 0, 1536}},
       d88test::lend_catalogue(game_disk().image(),
                               GameDiskBuilder().name("B").disk_number(2).image(), 0, 0, 308)},
  };
}

TEST_F(InsertTest, PlacedFilesExtractIntactFromTheirNewPlaces) {
  for (const PlacedTrip& trip : placed_trips()) {
    SCOPED_TRACE(trip.name);
    fs::remove_all(dir() / "work");
    fs::remove_all(dir() / "again");
    fs::remove(dir() / "out.d88");
    prepare(trip.d88, trip.edits);

    std::vector<std::string> dry = trip.options;
    dry.push_back("-n");
    CommandResult result = insert(dry);
    EXPECT_EQ(result.status, 0);
    std::string planned = trip.out;
    planned.replace(planned.rfind("wrote "), 6, "would write ");
    EXPECT_EQ(result.out, console_message(planned));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(others(), std::vector<std::string>{});

    result = insert(trip.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_message(trip.out));
    EXPECT_EQ(result.err, "");
    extract("out.d88", "again");
    expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
    const Bytes output = read("out.d88");
    EXPECT_EQ(output.size(), read("game.d88").size());
    const RawD88 raw(output);
    for (const Placed& placed : trip.placed) {
      SCOPED_TRACE("slot " + std::to_string(placed.slot));
      const RawD88::File file = raw.file(0, placed.slot);
      EXPECT_EQ(file.track, placed.track);
      EXPECT_EQ(file.offset, placed.offset);
      EXPECT_TRUE(file.bytes == read("work/000/" + talvenrode::output_name(1, placed.slot)));
    }
  }
}

TEST_F(InsertTest, APlacedFileChangesOnlyItsNewPlaceAndItsEntry) {
  const Bytes other_image = d88test::ImageBuilder().name("UTILITY DISK").build();
  const Bytes trailing = pattern(300, 99);
  const Bytes new1 = pattern(3000, 2);
  const Bytes added = pattern(700, 9);
  prepare(d88test::concat({game_disk().build(), other_image, trailing}),
          {{"000/FILE0001", new1}, {"000/FILE0099", added}});

  const CommandResult result = insert({"--relocate", "--add"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The builder writes each file's bytes at its new place and its entry; the old place
  // keeps its bytes, and all else is as before.
  const Bytes expected = d88test::concat(
      {game_disk().file(1, 0, 0, new1).file(0x99, 0, 12, added).build(), other_image, trailing});
  const Bytes output = read("out.d88");
  EXPECT_TRUE(output == expected) << d88test::byte_differences(output, expected);
}

TEST_F(InsertTest, TheSampleTakesAFileGrownByTwoKibibytes) {
  const CommandResult made = run_command(TALVENRODE_MAKE_SAMPLE_PATH, {"game.d88"}, dir());
  ASSERT_EQ(made.status, 0) << made.err;
  extract("game.d88", "work");
  Bytes grown = read("work/000/FILE0003");
  ASSERT_EQ(grown.size(), 1130u);
  const Bytes more = pattern(2048, 3);
  grown.insert(grown.end(), more.begin(), more.end());
  write("work/000/FILE0003", grown);

  const CommandResult result = insert({"--relocate"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message("work/000/FILE0003: 1,130 -> 3,178 bytes, moved from track 0 "
                            "offset 1,536 to track 6 offset 4,096\n"
                            "wrote out.d88: 1 file changed, 41 unchanged, 0 not "
                            "present\n"));
  extract("out.d88", "again");
  expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
  const RawD88::File file = RawD88(read("out.d88")).file(0, 3);
  EXPECT_EQ(file.track, 6);
  EXPECT_EQ(file.offset, 4096);
  EXPECT_TRUE(file.bytes == grown);
}

TEST_F(InsertTest, ReservedTracksAreCheckedAsTheCommandLineIsRead) {
  const struct {
    std::vector<std::string> options;
    const char* err;
  } cases[] = {
      {{"--relocate", "--reserve", "x"},
       "--reserve: x is neither a track (10) nor a range of tracks (10-14)"},
      {{"--relocate", "--reserve", "3-"},
       "--reserve: 3- is neither a track (10) nor a range of tracks (10-14)"},
      {{"--relocate", "--reserve", "1-2-3"},
       "--reserve: 1-2-3 is neither a track (10) nor a range of tracks (10-14)"},
      {{"--relocate", "--reserve", "79"},
       "--reserve: 79 reaches past track 78, the last that files are placed on"},
      {{"--add", "--reserve", "70-99999999999"},
       "--reserve: 70-99999999999 reaches past track 78, the last that files are placed on"},
      {{"--relocate", "--reserve", "14-10"}, "--reserve: 14-10 runs backwards; give it as 10-14"},
      {{"--grow", "--reserve", "3"},
       "--reserve keeps tracks from the files --relocate and --add place, and neither is given"},
  };
  prepare(game_disk().build(), {{"000/FILE0001", pattern(3000, 2)}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = insert(c.options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(std::string("talvenrode: ") + c.err +
                                       "\nUsage: talvenrode insert <d88file> [-o OUT] [-C DIR] "
                                       "[--flat] [--grow] [--relocate] [--reserve TRACKS] [--add] "
                                       "[-n]\n"));
    EXPECT_EQ(others(), std::vector<std::string>{});
  }
}

// ---- What the edit directory holds ----------------------------------------------------

struct LayoutCase {
  const char* name;
  std::vector<std::string> extract_options;          // as work was extracted
  std::vector<std::string> options;                  // of insert
  std::function<void(const fs::path& work)> change;  // done to work after that
  int status;
  std::string out;
  std::string err;
};

/// Renames every file below `root` to its name in lower case.
void lower_every_name(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  for (const fs::path& file : files) {
    std::string name = file.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(file, file.parent_path() / (name + ".tmp"));
    fs::rename(file.parent_path() / (name + ".tmp"), file.parent_path() / name);
  }
}

std::vector<LayoutCase> layout_cases() {
  const char kNothing[] = "talvenrode: nothing written to out.d88\n";
  std::vector<LayoutCase> cases = {
      {"flat files without --flat",
       {"--flat"},
       {},
       nullptr,
       1,
       "",
       std::string("talvenrode: work holds FILE0000 and 5 more files at its top, as extract "
                   "--flat writes them; add --flat\n") +
           kNothing},
      {"directories per image with --flat",
       {},
       {"--flat"},
       nullptr,
       1,
       "",
       std::string("talvenrode: work holds 000/FILE0000 and 5 more files in directories per "
                   "image, as extract writes them without --flat; drop --flat\n") +
           kNothing},
      {"the tree one directory too deep",
       {},
       {},
       [](const fs::path& work) {
         fs::create_directory(work.parent_path() / "moved");
         fs::rename(work, work.parent_path() / "moved" / "out");
         fs::rename(work.parent_path() / "moved", work);
       },
       1,
       "",
       std::string("talvenrode: work holds out/000/FILE0000 and 5 more files one directory "
                   "down; use -C work/out\n") +
           kNothing},
      {"a right tree and one file under a lower-case name",
       {},
       {},
       [](const fs::path& work) {
         // By way of another name: a file system that ignores case may take a rename to
         // the same name as nothing to do.
         fs::rename(work / "000" / "FILE0003", work / "000" / "file0003.tmp");
         fs::rename(work / "000" / "file0003.tmp", work / "000" / "file0003");
       },
#if defined(_WIN32)
       // Windows finds a file whatever the case of its name, so it is read.
       0,
       "wrote out.d88: 0 files changed, 6 unchanged, 0 not present\n",
       ""},
#else
       0,
       "wrote out.d88: 0 files changed, 5 unchanged, 1 not present, 1 not read\n",
       "talvenrode: warning: work/000/file0003 is not read: names are upper case (FILE0003)\n"},
#endif
  };
#if defined(_WIN32)
  // Windows finds a file whatever the case of its name, so the files are read.
  cases.push_back({"names in lower case, read all the same",
                   {},
                   {},
                   lower_every_name,
                   0,
                   "wrote out.d88: 0 files changed, 6 unchanged, 0 not present\n",
                   ""});
#else
  cases.push_back({"names in lower case",
                   {},
                   {},
                   lower_every_name,
                   1,
                   "",
                   std::string("talvenrode: work holds 000/file0000 and 5 more files whose names "
                               "differ from the output names in case; give them upper-case names "
                               "(FILE0000)\n") +
                       kNothing});
#endif
  return cases;
}

TEST_F(InsertTest, EditsInAnotherLayoutAreRefusedAndStrayNamesNamed) {
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir() / "work");
    fs::remove(dir() / "out.d88");
    write("game.d88", game_disk().build());
    std::vector<std::string> args = {"extract", "game.d88", "-C", "work"};
    args.insert(args.end(), c.extract_options.begin(), c.extract_options.end());
    ASSERT_EQ(talvenrode(args).status, 0);
    if (c.change) c.change(dir() / "work");
    const d88test::Tree work = tree_of(dir() / "work");

    const CommandResult result = insert(c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, console_message(c.out));
    EXPECT_EQ(result.err, console_message(c.err));
    EXPECT_EQ(others(),
              c.status == 0 ? std::vector<std::string>{"out.d88"} : std::vector<std::string>{});
    if (c.status == 0) {
      EXPECT_TRUE(read("out.d88") == read("game.d88"));
    }
    expect_tree(tree_of(dir() / "work"), work);
  }
}

TEST_F(InsertTest, EditedFilesThatAreNoRegularFilesAreRefused) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path& file)> make;  // in place of work/000/FILE0005
    std::string err;
  };
  std::vector<Case> cases = {
      {"a directory", [](const fs::path& file) { return fs::create_directory(file); },
       "talvenrode: cannot read work/000/FILE0005: it is a directory, not a regular file\n"},
  };
#if !defined(_WIN32)
  cases.push_back({"a FIFO", [](const fs::path& file) { return mkfifo(file.c_str(), 0600) == 0; },
                   "talvenrode: cannot read work/000/FILE0005: it is a FIFO, not a regular "
                   "file\n"});
  cases.push_back({"a character device",
                   [](const fs::path& file) {
                     fs::create_symlink("/dev/zero", file);
                     return true;
                   },
                   "talvenrode: cannot read work/000/FILE0005: it is a character device, not a "
                   "regular file\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir() / "work");
    prepare(game_disk().build(), {{"000/FILE0000", pattern(400, 1)}});
    fs::remove(dir() / "work/000/FILE0005");
    ASSERT_TRUE(c.make(dir() / "work/000/FILE0005"));
    RunOptions options;
    options.timeout_seconds = 60;
    const CommandResult result = run_command(
        TALVENRODE_PATH, {"insert", "game.d88", "-o", "out.d88", "-C", "work"}, dir(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(c.err + "talvenrode: nothing written to out.d88\n"));
    EXPECT_EQ(others(), std::vector<std::string>{});
  }
}

TEST_F(InsertTest, AFileThatDoesNotSayItsSizeIsReadToItsEnd) {
#if !defined(__linux__)
  GTEST_SKIP() << "the file is one of Linux's /proc, which records a size of 0";
#else
  const Bytes version = d88test::read_file("/proc/version");
  ASSERT_FALSE(version.empty());
  ASSERT_LE(version.size(), 3072u);  // slot 5's room
  prepare(game_disk().build(), {});
  fs::remove(dir() / "work/000/FILE0005");
  fs::create_symlink("/proc/version", dir() / "work/000/FILE0005");
  const CommandResult result = insert();
  EXPECT_EQ(result.status, 0) << result.err;
  extract("out.d88", "again");
  EXPECT_TRUE(read("again/000/FILE0005") == version);
#endif
}

// ---- Where the output goes ------------------------------------------------------------

const Bytes kEdit0 = pattern(400, 1);
const Bytes kNew = game_disk().file(0, 3, 0x00, kEdit0).build();
const Bytes kOld = game_disk().build();

class InsertOutputTest : public InsertTest {
 protected:
  /// Runs `c` as a dry run and then for real, each after the same preparation.
  void run_case(const OutputCase& c) {
    SCOPED_TRACE(c.name);
    for (const bool dry : {true, false}) {
      SCOPED_TRACE(dry ? "dry run" : "real run");
      clear_directory();
      prepare(kOld, {{"000/FILE0000", kEdit0}});
      c.prepare(dir());
      const d88test::Tree before = outside_work();

      RunOptions how;
      how.timeout_seconds = 60;  // a FIFO opened for writing would wait for ever
      how.output_terminal = c.terminal;
#if !defined(_WIN32)
      how.output_pipe = !c.terminal && c.output == "-";
#endif
      std::vector<std::string> args = {"insert", "game.d88", "-o", c.output, "-C", "work"};
      if (dry) args.push_back("-n");
      const CommandResult result = run_command(TALVENRODE_PATH, args, dir(), how);

      EXPECT_EQ(result.status, c.status);
      const bool to_standard_output = c.output == "-";
      std::string lines;
      if (c.status == 0) {
        lines = "work/000/FILE0000: 300 -> 400 bytes\n" +
                std::string(dry ? "would write " : "wrote ") +
                (to_standard_output ? "standard output" : c.output) +
                ": 1 file changed, 5 unchanged, 0 not present\n";
      }
      const std::string out = to_standard_output ? "" : lines;
      const std::string err = c.err + (to_standard_output ? lines : "");
      if (to_standard_output && c.status == 0 && !dry) {
        EXPECT_TRUE(Bytes(result.out.begin(), result.out.end()) == kNew)
            << d88test::byte_differences(Bytes(result.out.begin(), result.out.end()), kNew);
      } else {
        EXPECT_EQ(result.out, console_message(out));
      }
      EXPECT_EQ(result.err, console_message(err));
      if (dry) {
        expect_tree(outside_work(), before);
      } else {
        expect_tree(outside_work(), c.after);
        if (c.check) c.check(dir());
      }
    }
  }

  /// Empties the test's directory, read-only files too, which Windows will not remove.
  void clear_directory() {
    for (const auto& entry : fs::recursive_directory_iterator(dir())) {
      std::error_code ignored;
      if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      }
    }
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
  }

  /// The test's directory but for work.
  d88test::Tree outside_work() const {
    d88test::Tree tree;
    for (const auto& [name, bytes] : tree_of(dir())) {
      if (name.compare(0, 5, "work/") != 0) tree.emplace(name, bytes);
    }
    return tree;
  }
};

TEST_F(InsertOutputTest, OnlyARegularFileIsReplacedAndLinksAreFollowed) {
  for (const OutputCase& c : output_cases(kOld, kNew, "the D88 file")) run_case(c);
}

TEST_F(InsertOutputTest, ADeviceNodeIsLeftAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device nodes in its file system";
#else
  if (geteuid() != 0) GTEST_SKIP() << "making a device node with mknod needs root";
  const dev_t full = makedev(1, 7);  // as /dev/full
  run_case(
      {"a device node",
       [full](const fs::path& dir) {
         ASSERT_EQ(mknod((dir / "out.d88").c_str(), S_IFCHR | 0600, full), 0)
             << std::strerror(errno);
       },
       "out.d88",
       1,
       "talvenrode: will not overwrite out.d88: it is a character device, not a regular file\n",
       {{"game.d88", kOld}, {"out.d88|char", {}}},
       [full](const fs::path& dir) {
         struct stat status {};
         ASSERT_EQ(stat((dir / "out.d88").c_str(), &status), 0);
         EXPECT_EQ(status.st_rdev, full);
       }});
#endif
}

// ---- Output that cannot be written ----------------------------------------------------

#if !defined(_WIN32)
/// A small file system of the test's own at `path`, unmounted at the end of scope.
class ScratchMount {
 public:
  ScratchMount(const fs::path& path, const char* options) : path_(path) {
    fs::create_directory(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    error_ = errno;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::string why_not() const { return std::strerror(error_); }
  bool make_read_only() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path path_;
  bool mounted_ = false;
  int error_ = 0;
};
#endif

TEST_F(InsertTest, OutputDirectoryThatCannotBeWrittenIsLeftAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows directory cannot be made unwritable by its attributes alone";
#else
  prepare(game_disk().build(), {{"000/FILE0000", pattern(400, 1)}});
  const Bytes existing = pattern(100, 77);
  // Root writes through permissions, so as root a read-only file system stands in.
  ScratchMount mount(dir() / "locked", geteuid() == 0 ? "size=1m" : nullptr);
  if (geteuid() == 0 && !mount.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs: " << mount.why_not();
  write("locked/out.d88", existing);
  if (geteuid() == 0) {
    ASSERT_TRUE(mount.make_read_only()) << std::strerror(errno);
  } else {
    fs::permissions(dir() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }

  // A dry run finds what the real run finds.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-n"}, {}}) {
    SCOPED_TRACE(options.empty() ? "real run" : "dry run");
    const CommandResult result = insert(options, "locked/out.d88");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("talvenrode: cannot create locked/out.d88: ") +
                              std::strerror(geteuid() == 0 ? EROFS : EACCES) + "\n");
    expect_tree(tree_of(dir() / "locked"), {{"out.d88", existing}});
  }
  if (geteuid() != 0) fs::permissions(dir() / "locked", fs::perms::owner_all);
#endif
}

TEST_F(InsertTest, FullDeviceLeavesTheOutputAndNoTemporaryFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "there is no small device to fill here; replace_file's own tests make its "
                  "writes fail instead";
#else
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  prepare(game_disk().build(), {{"000/FILE0000", pattern(400, 1)}});
  const Bytes existing = pattern(100, 77);
  ScratchMount mount(dir() / "small", "size=64k");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << mount.why_not();
  write("small/out.d88", existing);

  const CommandResult result = insert({}, "small/out.d88");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "talvenrode: cannot write small/out.d88: No space left on device\n");
  expect_tree(tree_of(dir() / "small"), {{"out.d88", existing}});
#endif
}

TEST_F(InsertTest, FileSizeLimitLeavesTheOutputAndNoTemporaryFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no file-size limit";
#else
  prepare(game_disk().build(), {{"000/FILE0000", pattern(400, 1)}});
  const Bytes existing = pattern(100, 77);
  write("out.d88", existing);
  RunOptions limited;
  limited.file_size_limit = 64 * 1024;  // the D88 file has 416,688 bytes
  const CommandResult result = run_command(
      TALVENRODE_PATH, {"insert", "game.d88", "-o", "out.d88", "-C", "work"}, dir(), limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            std::string("talvenrode: cannot write out.d88: ") + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(others(), std::vector<std::string>{"out.d88"});
  EXPECT_TRUE(read("out.d88") == existing);
#endif
}

}  // namespace
