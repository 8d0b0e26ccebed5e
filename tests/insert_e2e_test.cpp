// End-to-end tests of `talvenrode insert`: the real binary in a fresh directory, in the
// loop a user runs (extract, edit, insert, extract again), compared by exact bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;
using d88test::tree_of;

using Edits = std::vector<std::pair<std::string, Bytes>>;  // path below work -> new bytes

Bytes flipped(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0xFF;
  return bytes;
}

Bytes first(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// One disk of the game, numbered 1, with files where the cases want them:
//   slot 0  track 3 at 0x0000,   300 bytes: room 512, then 1,536 free bytes
//   slot 1  track 3 at 0x0800, 1,000 bytes
//   slot 2  track 3 at 0x1300,   200 bytes: its room ends with the track; 2,048 free after
//   slot 3  track 4 at 0x0800,   100 bytes
//   slot 4  track 78 at 0x1000,  100 bytes: 768 free bytes after its room, then the catalogue
//   slot 5  track 10 at 0x0100, 3,000 bytes: sectors 1..3
const Bytes kFile0 = pattern(300, 1);
const Bytes kFile1 = pattern(1000, 2);
const Bytes kFile2 = pattern(200, 3);
const Bytes kFile3 = pattern(100, 4);
const Bytes kFile4 = pattern(100, 5);
const Bytes kFile5 = pattern(3000, 6);

GameDiskBuilder game_disk(const std::string& name = "TALVENRODE 1") {
  GameDiskBuilder disk;
  disk.name(name)
      .file(0, 3, 0x00, kFile0)
      .file(1, 3, 0x08, kFile1)
      .file(2, 3, 0x13, kFile2)
      .file(3, 4, 0x08, kFile3)
      .file(4, 78, 0x10, kFile4)
      .file(5, 10, 0x01, kFile5);
  return disk;
}

class InsertTest : public ::testing::Test {
 protected:
  fs::path dir() const { return temp_.path(); }
  /// `path` (UTF-8) below the test's directory.
  fs::path at(const std::string& path) const { return dir() / fs::u8path(path); }
  void write(const std::string& path, const Bytes& bytes) {
    fs::create_directories(at(path).parent_path());
    ASSERT_TRUE(d88test::write_file(at(path), bytes)) << path;
  }
  Bytes read(const std::string& path) const { return d88test::read_file(at(path)); }

  CommandResult talvenrode(const std::vector<std::string>& args) {
    return run_command(TALVENRODE_PATH, args, dir());
  }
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

  TempDir temp_;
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
    EXPECT_EQ(result.out, console_text(native(trip.out)));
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
  EXPECT_EQ(result.out,
            console_text(native("work/000/FILE0000: 300 -> 500 bytes\n"
                                "would write out.d88: 1 file changed, 5 unchanged, 0 not "
                                "present\n")));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(others(), std::vector<std::string>{});
}

TEST_F(InsertTest, OutputMayBeTheInput) {
  prepare(game_disk().build(), {{"000/FILE0003", pattern(90, 40)}});
  const CommandResult result = insert({}, "game.d88");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text(native("work/000/FILE0003: 100 -> 90 bytes\n"
                                            "wrote game.d88: 1 file changed, 5 unchanged, 0 not "
                                            "present\n")));
  EXPECT_EQ(others(), std::vector<std::string>{});
  extract("game.d88", "again");
  expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));
}

TEST_F(InsertTest, UnchangedFilesGiveACopyAndStrayNamesAWarning) {
  prepare(game_disk().build(), {{"000/FILE0099", Bytes(5, 1)},  // slot 0x099 is empty
                                {"007/FILE0000", Bytes(5, 2)},  // there is no image 7
                                {"000/notes.txt", Bytes(5, 3)},
                                {"FILE0000", Bytes(5, 4)}});  // the flat name, not looked at
  fs::remove(dir() / "work/000/FILE0003");
  const CommandResult result = insert();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_text("wrote out.d88: 0 files changed, 5 unchanged, 1 not present\n"));
  EXPECT_EQ(
      result.err,
      console_text(native("talvenrode: warning: work/000/FILE0099: no used slot has this name; it "
                          "is left out\n"
                          "talvenrode: warning: work/007/FILE0000: no used slot has this name; it "
                          "is left out\n")));
  EXPECT_TRUE(read("out.d88") == read("game.d88"));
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
  EXPECT_EQ(result.out,
            console_text(native(work + "/000/FILE0000: 300 -> 400 bytes\nwrote " + output +
                                ": 1 file changed, 5 unchanged, 0 not present\n")));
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
};

std::vector<RefusalCase> refusal_cases() {
  d88test::ImageBuilder missing = game_disk().image();
  auto& track10 = missing.track_at(10).records();
  track10.erase(track10.begin() + 1);
  const Bytes clash = d88test::concat({game_disk("A").build(), game_disk("B").build()});
  return {
      {"too big without --grow",
       game_disk().build(),
       {{"000/FILE0000", pattern(600, 1)}},
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; --grow lets "
       "it use the next 1,536 free bytes\n"},
      {"onto another file with --grow",
       game_disk().build(),
       {{"000/FILE0000", pattern(2100, 1)}},
       {"--grow"},
       "talvenrode: work/000/FILE0000: would overwrite work/000/FILE0001\n"},
      {"onto the catalogue",
       game_disk().build(),
       {{"000/FILE0004", pattern(1025, 5)}},
       {"--grow"},
       "talvenrode: work/000/FILE0004: would overwrite the catalogue (track 79)\n"},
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
       "talvenrode: work/000/FILE0000: would overwrite work/000/FILE0006\n"},
      {"two disks of one number with --flat",
       clash,
       {{"FILE0000", pattern(300, 9)}},
       {"--flat"},
       "talvenrode: cannot insert with --flat: image 0 \"A\" and image 1 \"B\" are both disk 1, "
       "whose files have the same names\n",
       false},
      {"every refusal at once",
       game_disk().build(),
       {{"000/FILE0000", pattern(600, 1)}, {"000/FILE0003", {}}, {"000/FILE0004", Bytes(70000)}},
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; --grow lets "
       "it use the next 1,536 free bytes\n"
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
        console_text(native(refusal.err + "talvenrode: nothing written to out.d88\n"));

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
  }
}

TEST_F(InsertTest, MissingOutputIsAUsageError) {
  prepare(game_disk().build(), {});
  const CommandResult result = talvenrode({"insert", "game.d88", "-C", "work"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text("talvenrode: -o is required\n"
                                     "Usage: talvenrode insert <d88file> -o OUT [-C DIR] [--flat] "
                                     "[--grow] [-n]\n"));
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

  const CommandResult result = insert({}, "locked/out.d88");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("talvenrode: cannot create a temporary file beside "
                                    "locked/out.d88: ") +
                            std::strerror(geteuid() == 0 ? EROFS : EACCES) + "\n");
  expect_tree(tree_of(dir() / "locked"), {{"out.d88", existing}});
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

}  // namespace
