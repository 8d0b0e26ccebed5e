// End-to-end tests of `talvenrode patch`: the real binary in a fresh directory, in the
// translator's loop (extract, edit, create, share, apply), on dumps that differ from the
// patch's source, on damaged and hostile patches, and at the edges of its outputs,
// compared by exact bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "game_patch/game_patch.h"
#include "patch/bps_decode.h"
#include "patch/bps_encode.h"
#include "testing/bps_builder.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/command_test.h"
#include "tests/expect_tree.h"
#include "tests/largest_allocation.h"
#include "tests/message_text.h"
#include "tests/output_cases.h"
#include "tests/six_file_disk.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;
using d88test::tree_of;

// The greatest 64-bit value, for patches whose stated sizes would overflow careless arithmetic:
// the hostile cases use it as a source size, one less as a target size and half of it as a
// metadata size.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

using namespace six_file_disk;

// Every test starts from this disk and copies it before changing a byte. Its size, 416,688 bytes,
// is spelled out in many expected messages: 688 bytes, then 80 tracks of 5 sectors of 16 + 1,024
// bytes (416,000). A change to the disk's layout or files therefore changes those texts too.
const Bytes kGame = game_disk().build();
/// What the patch the tests share makes of kGame: slot 1 with its byte 500 changed and
/// slot 3 replaced by 90 other bytes.
const Bytes kEdited =
    game_disk().file(1, 3, 0x08, flipped(kFile1, 500)).file(3, 4, 0x08, pattern(90, 40)).build();

// A CRC-32 as the messages and the JSON spell it: lower case and padded to eight digits, so that
// 0x2a gives "0000002a". Nine characters hold the digits and the terminating null.
std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Expected CRC-32s come from the test helpers' function, so a message is checked against a value
// worked out here and not copied from the command's output.
std::string crc_of(const Bytes& bytes) { return hex8(bpstest::crc32_of(bytes)); }

// Makes a patch through the library in this process, both as input for apply and as the exact
// bytes that create must write. A failure is recorded but does not stop the test, which goes on
// with whatever patch was left in the result.
Bytes game_patch(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch made;
  EXPECT_EQ(
      talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made),
      0);
  return made.patch;
}

// The manifest that create would put into a patch of this pair, as text. Tests edit it by
// searching for exact spellings such as "version":2 with no space after the colon, so they depend
// on the compact form manifest_text writes.
std::string manifest_of(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch made;
  talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  return talvenrode::manifest_text(made.manifest);
}

/// Where the data of sector `r` of track `track` of the first image lies, as the builder
/// lays out a disk of the game: every track in order, its five sectors in order.
std::size_t sector_data(int track, int r) {
  // Tracks count from 0 and sectors from 1. Each sector is a 16-byte header and 1,024 bytes of
  // data, so a track takes 5,200 bytes. For track 3, sector 3: 688 + 15,600 + 2,080 + 16 = 18,384,
  // which is the first byte of slot 1's file. The result holds for the first image and the regular
  // layout; after swapped() it points at whichever sector is stored in that position.
  return 688 + static_cast<std::size_t>(track) * 5 * (16 + 1024) +
         static_cast<std::size_t>(r - 1) * (16 + 1024) + 16;
}

// Reads a well-formed patch's header, for the sizes and offsets that expected messages quote.
// Tests take these figures from the library so that they need not repeat how long each encoded
// number is.
bps::PatchInfo info_of(const Bytes& patch) {
  bps::PatchInfo info;
  EXPECT_EQ(bps::read_patch_info(patch.data(), patch.size(), info).kind, bps::FaultKind::kNone);
  return info;
}

// Runs the built binary, whose path the build supplies as TALVENRODE_PATH, in the test's own
// directory. Since write, read and the command all work there, the tests name files by relative
// paths, and the same names appear in the messages.
class PatchTest : public CommandTest {
 protected:
  PatchTest() : CommandTest(TALVENRODE_PATH, "") {}

  fs::path dir() const { return work(); }
  CommandResult talvenrode(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run(args, options);
  }
  /// The names in the test's directory.
  std::vector<std::string> names() const {
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    // Comparing the full list shows an output that should not exist and also a temporary file left
    // behind. Subdirectories are listed by name but not entered. Storing u8string() in a
    // std::string needs C++17, as C++20 changes its type.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir())) {
      found.push_back(entry.path().filename().u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // Table-driven tests call this at the start of each case, because all cases share one directory
  // and a file left by one would otherwise spoil the next case's list of names.
  void clear() { clear_work(); }
};

// ---- The translator's loop and the player's -------------------------------------------------

TEST_F(PatchTest, APatchOfTheEditedFilesMakesWhatInsertWrites) {
  // Follows one edit through the whole loop: create and insert read the same edited directory,
  // apply must then produce insert's exact bytes, and extracting that output must give the edited
  // directory back. It ends by making the patch a second way, from the two D88 files.
  write("game.d88", kGame);
  ASSERT_EQ(talvenrode({"extract", "game.d88", "-C", "work"}).status, 0);
  // 400 bytes still fit slot 0's room of 512, so neither create nor insert needs --grow here.
  write("work/000/FILE0000", pattern(400, 1));
  // Same size but other contents: the file must still be listed, as 100 -> 100 bytes, so a change
  // is found by content and not by length.
  write("work/000/FILE0003", flipped(kFile3, 50));
  // With -C the files are named by their paths in the edit directory, hence the work/ prefix.
  // Apply knows no such directory and prints the same lines without it.
  const std::string changes =
      "work/000/FILE0000: 300 -> 400 bytes\nwork/000/FILE0003: 100 -> 100 bytes\n";

  CommandResult result =
      talvenrode({"patch", "create", "game.d88", "-C", "work", "-o", "game.bps"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out,
      console_message(changes + "wrote game.bps: 2 files changed, 4 unchanged, 0 not present\n"));
  EXPECT_EQ(result.err, "");
  // Insert is the reference: the patch is right if applying it gives the file that insert writes
  // from the same original and the same edits.
  ASSERT_EQ(talvenrode({"insert", "game.d88", "-C", "work", "-o", "inserted.d88"}).status, 0);
  const Bytes inserted = read("inserted.d88");

  // The player's side: their own dump, the shared patch.
  result = talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message("000/FILE0000: 300 -> 400 bytes\n000/FILE0003: 100 -> 100 "
                                        "bytes\nwrote out.d88: 2 files changed\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(read("out.d88") == inserted) << d88test::byte_differences(read("out.d88"), inserted);
  Bytes plain;
  // The helpers' plain applier knows nothing of manifests, so its success shows that the patch
  // works as ordinary BPS and that the manifest is not needed on the patch's own source.
  EXPECT_TRUE(bpstest::plain_apply(read("game.bps"), kGame, plain));
  EXPECT_TRUE(plain == inserted);
  // Comparing whole trees also checks the files that were not edited and whatever else extract
  // writes beside them.
  ASSERT_EQ(talvenrode({"extract", "out.d88", "-C", "again"}).status, 0);
  expect_tree(tree_of(dir() / "again"), tree_of(dir() / "work"));

  // The same pair, given as two D88 files, makes the same patch.
  result = talvenrode({"patch", "create", "game.d88", "inserted.d88", "-o", "again.bps"});
  // Equal bytes mean that nothing of how the pair was given, such as the directory's name, gets
  // into the patch. The summary drops the count of files not present, which belongs to an edit
  // directory.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_message("000/FILE0000: 300 -> 400 bytes\n000/FILE0003: 100 -> 100 "
                                        "bytes\nwrote again.bps: 2 files changed, 4 unchanged\n"));
  EXPECT_TRUE(read("again.bps") == read("game.bps"));
}

// For edits that need a new place on the disk, create must choose the same place as insert. The
// test compares their lines with one expected text, then applies the patch and compares the result
// with insert's file.
TEST_F(PatchTest, APatchOfFilesPlacedAnewMakesWhatInsertWrites) {
  // In the second case tracks 0 and 1 are reserved, so the moved file goes to track 2. Places are
  // in units of 256 bytes, and 3,000 bytes round up to 3,072, which is where the added file then
  // starts.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, Bytes>> edits;
    std::string lines;  // of insert and create alike; then apply's, below the edit directory
  } cases[] = {
      {"a file moved to free space",
       {"--relocate"},
       {{"000/FILE0001", pattern(3000, 2)}},
       "000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 0 offset 0\n"},
      {"a file moved and one added, off reserved tracks",
       {"--relocate", "--add", "--reserve", "0-1"},
       {{"000/FILE0001", pattern(3000, 2)}, {"000/FILE0099", pattern(700, 9)}},
       "000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 2 offset 0\n"
       "000/FILE0099: 700 bytes, added at track 2 offset 3,072\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", kGame);
    ASSERT_EQ(talvenrode({"extract", "game.d88", "-C", "work"}).status, 0);
    for (const auto& edit : c.edits) write("work/" + edit.first, edit.second);
    std::string below;  // the lines as insert and create name the files: below work/
    // Puts work/ before each line. Every line in a case must end with a newline: if one were
    // missing, find would return npos, adding 1 would wrap to 0, and the loop would start over
    // from the beginning without end.
    for (std::size_t at = 0; at < c.lines.size();) {
      const std::size_t end = c.lines.find('\n', at) + 1;
      below += "work/" + c.lines.substr(at, end - at);
      at = end;
    }
    // Insert and create count an added file apart from a changed one. The number of edits is
    // enough to choose the text, as the case with two edits is the one that adds a file.
    const std::string summary = c.edits.size() == 1
                                    ? ": 1 file changed, 5 unchanged, 0 not present\n"
                                    : ": 1 file changed, 1 added, 5 unchanged, 0 not present\n";

    // Both commands get the same options in the same order, so a difference between their outputs
    // can only come from the commands.
    std::vector<std::string> insert = {"insert", "game.d88", "-C", "work", "-o", "out.d88"};
    insert.insert(insert.end(), c.options.begin(), c.options.end());
    CommandResult result = talvenrode(insert);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_message(below + "wrote out.d88" + summary));
    std::vector<std::string> create = {"patch", "create", "game.d88", "-C", "work", "-o", "p.bps"};
    create.insert(create.end(), c.options.begin(), c.options.end());
    result = talvenrode(create);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_message(below + "wrote p.bps" + summary));
    EXPECT_EQ(result.err, "");

    result = talvenrode({"patch", "apply", "game.d88", "p.bps", "-o", "applied.d88"});
    EXPECT_EQ(result.status, 0);
    // Apply makes no separate count of added files: the case that moves one file and adds another
    // is reported as 2 files changed, where create said 1 changed and 1 added.
    EXPECT_EQ(result.out,
              console_message(c.lines + "wrote applied.d88: " + std::to_string(c.edits.size()) +
                              (c.edits.size() == 1 ? " file changed\n" : " files changed\n")));
    EXPECT_TRUE(read("applied.d88") == read("out.d88"))
        << d88test::byte_differences(read("applied.d88"), read("out.d88"));
  }
}

// A dash stands for standard input in each position that takes a file. One RunOptions is reused,
// so its input must be set before a run that needs other bytes; the later runs still hold the
// patch.
TEST_F(PatchTest, StandardInputGivesOneOfTheFilesRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tests give standard input through a POSIX pipe";
#else
  write("game.d88", kGame);
  write("new.d88", kEdited);
  // Built from iterators because a disk image contains null bytes, at which a string made from a
  // plain pointer would end.
  const std::string game(kGame.begin(), kGame.end());
  const std::string edited(kEdited.begin(), kEdited.end());
  const std::string lines = "000/FILE0001: 1,000 -> 1,000 bytes\n000/FILE0003: 100 -> 90 bytes\n";
  RunOptions piped;

  piped.input = game;
  CommandResult result = talvenrode({"patch", "create", "-", "new.d88", "-o", "a.bps"}, piped);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines + "wrote a.bps: 2 files changed, 4 unchanged\n");
  piped.input = edited;
  result = talvenrode({"patch", "create", "game.d88", "-", "-o", "b.bps"}, piped);
  EXPECT_EQ(result.status, 0);
  // The patch must not depend on which side came through the pipe. The first is compared with the
  // library's own bytes and the second with the first.
  EXPECT_TRUE(read("a.bps") == game_patch(kGame, kEdited));
  EXPECT_TRUE(read("b.bps") == read("a.bps"));

  piped.input = game;
  result = talvenrode({"patch", "apply", "-", "a.bps", "-o", "out.d88"}, piped);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines + "wrote out.d88: 2 files changed\n");
  EXPECT_TRUE(read("out.d88") == kEdited);

  const Bytes patch = read("a.bps");
  piped.input = std::string(patch.begin(), patch.end());
  result = talvenrode({"patch", "apply", "game.d88", "-", "-o", "again.d88"}, piped);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lines + "wrote again.d88: 2 files changed\n");
  EXPECT_TRUE(read("again.d88") == kEdited);
  // The input still holds the patch from the run before. Only the first line is compared, since
  // that is where the name "standard input" replaces the path.
  result = talvenrode({"patch", "info", "-"}, piped);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "standard input: a BPS patch of " + grouped(patch.size()) + " bytes");

  // One stream cannot supply two files, so the command refuses instead of reading the first and
  // finding nothing left for the second. Apply adds its "nothing written" line here and create
  // does not, so each case gives the whole error text.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } both[] = {
      {{"create", "-", "-", "-o", "c.bps"},
       "talvenrode: cannot read standard input for both D88 files; name one of them by its "
       "path\n"},
      {{"apply", "-", "-", "-o", "c.bps"},
       "talvenrode: cannot read standard input for both the D88 file and the patch; name one of "
       "them by its path\ntalvenrode: nothing written to c.bps\n"},
  };
  for (const auto& c : both) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"patch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    result = talvenrode(args, piped);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(dir() / "c.bps"));
  }
#endif
}

// Covers the three kinds of change that need words of their own: removed, moved and added.
TEST_F(PatchTest, CreateSaysHowEachFileChanges) {
  write("game.d88", kGame);
  // Slot 4 keeps its contents but goes to track 20, slot 2's entry is zeroed, which removes its
  // file, and slot 9 gains one. Slots 0, 1, 3 and 5 are the 4 unchanged. With two D88 files, all
  // three kinds count as changed, unlike the separate count of added files under -C.
  write("new.d88", game_disk()
                       .file(4, 20, 0x00, kFile4)
                       .entry(2, 0, 0, 0)
                       .file(9, 30, 0x00, pattern(70, 9))
                       .build());
  const CommandResult result =
      talvenrode({"patch", "create", "game.d88", "new.d88", "-o", "p.bps"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_message("000/FILE0002: removed, 200 bytes\n"
                            "000/FILE0004: 100 -> 100 bytes, moved from track 78 offset "
                            "4,096 to track 20 offset 0\n"
                            "000/FILE0009: 70 bytes, added at track 30 offset 0\n"
                            "wrote p.bps: 3 files changed, 4 unchanged\n"));
  EXPECT_EQ(result.err, "");
  // The patch must also carry the moved data and the emptied catalogue entry, so the applied file
  // is compared with the modified one byte for byte.
  ASSERT_EQ(talvenrode({"patch", "apply", "game.d88", "p.bps", "-o", "out.d88"}).status, 0);
  EXPECT_TRUE(read("out.d88") == read("new.d88"));
}

// ---- Applying to dumps ----------------------------------------------------------------------

struct DumpCase {
  // One dump, one patch and what should come of them. Both the rebase and the apply test run the
  // whole table, which is why the error text stops before the last line: that line names the
  // output, and the two commands write to different ones. The name is used for tracing.
  const char* name;
  Bytes dump;
  Bytes patch;
  int status;
  std::string err;       // before "nothing written" when refused
  Bytes written = {};    // what out.d88 holds, when the status is 0
  std::string out = {};  // when it is not the shared patch's lines
};

// Builds the table shared by the rebase and apply tests. Each dump or patch departs from the
// ordinary pair in one respect, so a wrong status or message points to the rule that failed.
std::vector<DumpCase> dump_cases() {
  const Bytes ours = game_patch(kGame, kEdited);
  const std::string lines =
      "000/FILE0001: 1,000 -> 1,000 bytes\n000/FILE0003: 100 -> 90 bytes\nwrote out.d88: 2 files "
      "changed\n";
  // An empty metadata string gives a patch as any BPS tool might make it. Without a manifest there
  // is nothing to say which files it changes, so it can be applied to its exact source and to no
  // other dump.
  Bytes foreign;
  bps::create_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(), "", foreign);
  Bytes damaged = ours;
  // Flips one bit in the middle, which a CRC-32 is certain to detect. The stated CRC in the last
  // four bytes is untouched, so the message quotes the damaged bytes' CRC as computed and the
  // undamaged patch's as stated.
  damaged[damaged.size() / 2] ^= 0x01;
  std::string later = manifest_of(kGame, kEdited);
  // The replaced text, "version":2 with its quotes, is 11 characters long. If the manifest no
  // longer contained it, find would return npos and replace would throw, so a new manifest version
  // cannot go unnoticed here.
  later.replace(later.find("\"version\":2"), 11, "\"version\":9");
  // Writes the whole target as literal bytes. The patch is valid BPS, so the refusal on another
  // dump comes from the unread manifest and not from damage.
  const Bytes later_patch =
      bpstest::PatchBuilder().pair(kGame, kEdited).metadata(later).target_read(kEdited).build();
  // As a talvenrode that wrote manifests of version 1 made it: no kept files.
  const std::string first_manifest = std::regex_replace(
      std::regex_replace(manifest_of(kGame, kEdited), std::regex("\"version\":2"), "\"version\":1"),
      std::regex(",\"kept_files\":\\[[^\\]]*\\]"), "");
  Bytes first_version;
  bps::create_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(), first_manifest,
                    first_version);

  // Sets the write-protect flag in the image's header. The bytes are taken by value, so the shared
  // disks stay as they are. Apply leaves the player's flag alone, and the expected output is
  // therefore the edited disk with the flag set too.
  const auto protect = [](Bytes d88) {
    d88[0x1A] = 0x10;
    return d88;
  };
  const Bytes protected_dump = protect(kGame);
  // The warning that comes first whenever a patch is carried over. It names both CRC-32s, the
  // dump's and the source's, so the text has to be built for each dump.
  const auto carried = [](const Bytes& dump) {
    return "talvenrode: warning: game.d88 is another dump than the patch's source (CRC-32 " +
           crc_of(dump) + ", the patch's " + crc_of(kGame) +
           "); the patch is carried over, as every file it changes reads back as it makes it\n";
  };
  // Slot 1 starts at track 3 offset 2,048, which is sector 3, so this is the file's byte 10. The
  // patch changes byte 500 and takes the rest from the dump; the other byte 10 would survive into
  // the result, which would not be the file the manifest promises, so apply refuses.
  const Bytes kept_in_part = flipped(kGame, sector_data(3, 3) + 10);  // slot 1's byte 10
  // Slot 5 starts at track 10 offset 256. Byte 10 of sector 2 is track offset 1,034, so it is byte
  // 778 of the file: 1024 - 256 + 10. The patch does not touch that file, so the change is kept
  // and warned of.
  const Bytes untouched = flipped(kGame, sector_data(10, 2) + 10);    // slot 5's
  // One byte more gives 416,689. Another size is refused outright, before any file is compared.
  const Bytes longer = d88test::concat({kGame, Bytes(1, 0)});
  // The version 1 case has the same dump and output as the one before it but a vaguer warning:
  // without kept_files, the manifest cannot say which unchanged file differs, so the image is
  // named. The last case recognises a dump that already equals the patch's target and says so,
  // where it could otherwise only report a mismatch.
  return {
      {"the patch's source", kGame, ours, 0, "", kEdited},
      {"a dump with the write-protect flag set", protected_dump, ours, 0,
       carried(protected_dump) +
           "talvenrode: warning: image 0: write-protect flag set in game.d88, clear in the "
           "patch's source; kept\n",
       protect(kEdited)},
      {"a dump with a changed byte in a file the patch keeps in part", kept_in_part, ours, 1,
       "talvenrode: 000/FILE0001: game.d88 has CRC-32 " + crc_of(flipped(kFile1, 10)) +
           ", the patch was made from " + crc_of(kFile1) + "\n"},
      {"a dump with a changed byte in a file the patch does not change", untouched, ours, 0,
       carried(untouched) + "talvenrode: warning: 000/FILE0005: game.d88 has CRC-32 " +
           crc_of(flipped(kFile5, 1024 - 256 + 10)) + ", the patch's source " + crc_of(kFile5) +
           "; kept\n",
       flipped(kEdited, sector_data(10, 2) + 10)},
      {"a patch of version 1 on the same dump", untouched, first_version, 0,
       carried(untouched) +
           "talvenrode: warning: image 0: files the patch does not change differ from the "
           "patch's source; kept\n",
       flipped(kEdited, sector_data(10, 2) + 10)},
      {"a damaged patch", kGame, damaged, 1,
       "talvenrode: game.bps is damaged: its CRC-32 is " +
           crc_of(Bytes(damaged.begin(), damaged.end() - 4)) + ", and it says " +
           crc_of(Bytes(ours.begin(), ours.end() - 4)) + "\n"},
      {"a foreign patch without a manifest, on its source", kGame, foreign, 0, "", kEdited,
       "wrote out.d88: 416,688 bytes with CRC-32 " + crc_of(kEdited) + "\n"},
      {"a foreign patch without a manifest, on another dump", protected_dump, foreign, 1,
       "talvenrode: game.bps was not made from game.d88, and has no manifest to carry it over "
       "to another dump: game.d88 has 416,688 bytes with CRC-32 " +
           crc_of(protected_dump) + ", the patch's source 416,688 bytes with CRC-32 " +
           crc_of(kGame) + "\n"},
      {"a manifest of a later version, on another dump", protected_dump, later_patch, 1,
       "talvenrode: warning: game.bps: its manifest is of version 9, which this talvenrode does "
       "not read; it is applied as a plain BPS patch\n"
       "talvenrode: game.bps was not made from game.d88, and has no manifest to carry it over "
       "to another dump: game.d88 has 416,688 bytes with CRC-32 " +
           crc_of(protected_dump) + ", the patch's source 416,688 bytes with CRC-32 " +
           crc_of(kGame) + "\n"},
      {"a dump of another size", longer, ours, 1,
       "talvenrode: game.bps was not made from game.d88, whose size differs: game.d88 has "
       "416,689 bytes, the patch's source 416,688\n"},
      {"the patch's target", kEdited, ours, 1,
       "talvenrode: game.d88 is already what game.bps makes (416,688 bytes with CRC-32 " +
           crc_of(kEdited) + ")\n"},
  };
}

// rebase makes, of every dump apply carries a patch over to, a plain patch from that dump
// to what apply writes, which the tests' own BPS applier applies; and refuses where apply does.
TEST_F(PatchTest, RebaseMakesAPlainPatchFromTheDumpToWhatApplyWrites) {
  // Printed where the manifest was used. A case with its own out text had no manifest to read
  // from, so rebase then prints its last line alone.
  const std::string lines = "000/FILE0001: 1,000 -> 1,000 bytes\n000/FILE0003: 100 -> 90 bytes\n";
  for (const DumpCase& c : dump_cases()) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", c.dump);
    write("game.bps", c.patch);
    const CommandResult result =
        talvenrode({"patch", "rebase", "game.bps", "game.d88", "-o", "mine.bps"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err,
              console_message(c.err +
                              (c.status == 0 ? "" : "talvenrode: nothing written to mine.bps\n")));
    // Rebase reads the dump to work out the new patch and must leave it as it was.
    EXPECT_TRUE(read("game.d88") == c.dump);
    if (c.status != 0) {
      // A refusal leaves no output file behind, not even a partial one, and there is no patch left
      // to check.
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(names(), (std::vector<std::string>{"game.bps", "game.d88"}));
      continue;
    }
    const Bytes mine = read("mine.bps");
    // The last line describes the new patch: its own size, then the size and CRC-32 of what it
    // makes from this dump. The size is read from the file, since the encoder decides it.
    EXPECT_EQ(result.out, console_message((c.out.empty() ? lines : std::string()) +
                                          "wrote mine.bps: a BPS patch of " + grouped(mine.size()) +
                                          " bytes from game.d88 to 416,688 bytes with CRC-32 " +
                                          crc_of(c.written) + "\n"));
    Bytes target;
    // The new patch must work in an applier that knows no manifest, which is the point of
    // rebasing: its source is now the player's dump.
    ASSERT_TRUE(bpstest::plain_apply(mine, c.dump, target));
    EXPECT_TRUE(target == c.written) << d88test::byte_differences(target, c.written);
    // Applied to its own output it must fail, as the source CRC-32 in it is the dump's. In every
    // case that gets this far, the dump and the output differ.
    EXPECT_TRUE(bpstest::plain_apply(mine, c.written, target) == false);
  }
  // After the table, a rebase onto the D88 file it reads. The refusal comes without the "nothing
  // written" line, and the D88 file must be intact afterwards.
  write("game.d88", kGame);
  write("game.bps", game_patch(kGame, kEdited));
  const CommandResult over =
      talvenrode({"patch", "rebase", "game.bps", "game.d88", "-o", "game.d88"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(
      over.err,
      console_message("talvenrode: will not overwrite game.d88: it is the D88 file being read\n"));
  EXPECT_TRUE(read("game.d88") == kGame);
}

TEST_F(PatchTest, ApplyCarriesAPatchOverToAnotherDumpOnlyWhereItIsSafe) {
  const std::string lines = "000/FILE0001: 1,000 -> 1,000 bytes\n000/FILE0003: 100 -> 90 bytes\n";
  for (const DumpCase& c : dump_cases()) {
    SCOPED_TRACE(c.name);
    // A dry run must give the same status, warnings and file lines as the real one, so that its
    // answer can be relied on. It differs in the word "would" and in leaving no file.
    for (const bool dry : {true, false}) {
      SCOPED_TRACE(dry ? "dry run" : "real run");
      clear();
      write("game.d88", c.dump);
      write("game.bps", c.patch);
      std::vector<std::string> args = {"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"};
      if (dry) args.push_back("-n");
      const CommandResult result = talvenrode(args);
      EXPECT_EQ(result.status, c.status);
      const std::string wrote = dry ? "would write out.d88: " : "wrote out.d88: ";
      std::string out;
      if (c.status == 0) {
        // The table stores the real run's text, so the dry run's is made by cutting the 15
        // characters of "wrote out.d88: " off the front and putting the other wording there. Each
        // out text in the table must start with exactly that.
        out = c.out.empty() ? lines + wrote + "2 files changed\n"
                            : wrote + c.out.substr(std::string("wrote out.d88: ").size());
      }
      EXPECT_EQ(result.out, console_message(out));
      EXPECT_EQ(result.err,
                console_message(c.err +
                                (c.status == 0 ? "" : "talvenrode: nothing written to out.d88\n")));
      const bool written = c.status == 0 && !dry;
      // An output file appears after a successful real run alone. The exact list also rules out
      // leftovers from a dry run or a refusal.
      const std::vector<std::string> expected =
          written ? std::vector<std::string>{"game.bps", "game.d88", "out.d88"}
                  : std::vector<std::string>{"game.bps", "game.d88"};
      EXPECT_EQ(names(), expected);
      if (written) {
        EXPECT_TRUE(read("out.d88") == c.written)
            << d88test::byte_differences(read("out.d88"), c.written);
      }
      // Checked in every case, refused or not: the output is a separate file and the dump is never
      // changed in place.
      EXPECT_TRUE(read("game.d88") == c.dump);
    }
  }
}

/// kGame with the records of sectors `a` and `b` of track `track` swapped, as a dump that
/// stores them in another order has them.
Bytes swapped(int track, int a, int b, GameDiskBuilder disk = game_disk()) {
  // Sector numbers count from 1 and the records from 0. A patch writes at byte offsets, while
  // files are read by sector number, so a dump stored this way reads the same but receives the
  // patch's bytes in the wrong sectors. The disk is taken by value and can be changed freely.
  d88test::ImageBuilder image = disk.image();
  auto& records = image.track_at(track).records();
  std::swap(records[static_cast<std::size_t>(a - 1)], records[static_cast<std::size_t>(b - 1)]);
  return image.build();
}

// Each case differs from the source in its own way and checks the wording: warnings where the
// difference is harmless to the patch's files, and a named reason where the result would not be
// what the patch promises.
TEST_F(PatchTest, ApplySaysInTheGamesTermsHowADumpDiffersAndWhyItRefuses) {
  // Ten bytes after the last image give the source something that belongs to no disk, so a
  // difference there can be reported separately from one within an image.
  const Bytes trailing = pattern(10, 1);
  const Bytes source = d88test::concat({kGame, trailing});
  const Bytes ours = game_patch(source, d88test::concat({kEdited, trailing}));
  const std::string manifest = manifest_of(source, d88test::concat({kEdited, trailing}));
  // The same change as the ordinary patch, but written as one literal run over the whole file.
  // Nothing of the dump survives it, which is what it takes to overwrite a catalogue entry that a
  // sparse patch would leave alone.
  const Bytes whole = bpstest::PatchBuilder()
                          .pair(source, d88test::concat({kEdited, trailing}))
                          .metadata(manifest)
                          .target_read(d88test::concat({kEdited, trailing}))
                          .build();
  const auto with_trailing = [&trailing](const Bytes& image) {
    return d88test::concat({image, trailing});
  };
  // Three differences in one dump, each with its own warning: the disk's name, the media type at
  // 0x1B, and a byte on track 20, where no file lies.
  Bytes renamed = with_trailing(game_disk().name("TALVENRODE 1A").build());
  renamed[0x1B] = 0x20;
  renamed[sector_data(20, 1)] ^= 0xFF;
  Bytes entry = source;
  // This entry belongs to no file, so no file check can notice it being overwritten. The catalogue
  // check must.
  entry[sector_data(79, 3) + 0x328] = 5;  // the track of slot 10, which is unused
  const auto warning = [](const std::string& text) {
    return "talvenrode: warning: " + text + "\n";
  };
  // The opening warning for a dump that is carried over, built here again because this test's
  // source has the trailing bytes and so another CRC-32 than the shared disk.
  const auto lead = [&](const Bytes& dump) {
    return warning("game.d88 is another dump than the patch's source (CRC-32 " + crc_of(dump) +
                   ", the patch's " + crc_of(source) +
                   "); the patch is carried over, as every file it changes reads back as it "
                   "makes it");
  };
  const std::string outside =
      "bytes outside the game's files differ from the patch's source; kept where the patch does "
      "not write";
  // With two catalogue sectors swapped, the patch's catalogue writes land in the wrong one. The
  // result would no longer be recognised as a disk of the game, and the two files the patch makes
  // would be missing from it.
  const Bytes cut_label = with_trailing(swapped(79, 3, 5));
  // Slot 1 starts in sector 3 of track 3, which is now stored first. The patch's new byte 500 goes
  // to the third place, where sector 1 lies, so slot 1 would read back unchanged. That is why the
  // expected refusal quotes the original file's CRC-32.
  const Bytes reordered = with_trailing(swapped(3, 1, 3));
  // Slot 5 now starts at track 3 offset 2,304. The patch changes track offset 2,048 + 500 = 2,548,
  // which is inside slot 1 and also byte 244 of slot 5, so applying it would alter a file the
  // patch does not list.
  const Bytes overlaid = with_trailing(game_disk().entry(5, 3, 0x09, 3000).build());
  // Byte 10 of slot 3, which starts at track 4 offset 2,048. The patch replaces that file, so the
  // dump's version does not affect the result and a warning is enough.
  const Bytes replaced = flipped(source, sector_data(4, 3) + 10);
  // On another disk of the game the same slots may mean other files, so the command compares none
  // of them and says so, instead of reporting each as different.
  const Bytes renumbered = with_trailing(game_disk().disk_number(2).build());
  const Bytes after_images = flipped(source, source.size() - 1);
  // What the patch makes of slots 1 and 3, in the words the refusals use for the result that was
  // wanted.
  const std::string made1 = "a file of 1,000 bytes with CRC-32 " + crc_of(flipped(kFile1, 500));
  const std::string made3 = "a file of 90 bytes with CRC-32 " + crc_of(pattern(90, 40));
  const struct {
    const char* name;
    Bytes dump;
    Bytes patch;
    int status;
    std::string err;
  } cases[] = {
      {"another name and media type, and a byte outside every file", renamed, ours, 0,
       lead(renamed) +
           warning("image 0: name \"TALVENRODE 1A\" in game.d88, \"TALVENRODE 1\" in the "
                   "patch's source; kept") +
           warning("image 0: media type 0x20 (2HD) in game.d88, 0x00 (2D) in the patch's source; "
                   "kept") +
           warning("image 0: " + outside)},
      {"a byte after the last image", after_images, ours, 0,
       lead(after_images) + warning("game.d88 differs from the patch's source outside its disk "
                                    "images; kept where the patch does not write")},
      {"a byte of a file the patch replaces", replaced, ours, 0,
       lead(replaced) +
           warning("000/FILE0003: differs from the patch's source; replaced by the patch")},
      {"another disk number", renumbered, ours, 0,
       lead(renumbered) +
           warning("image 0: disk 2 of the game in game.d88, disk 1 of the game in the patch's "
                   "source; its files are not compared") +
           warning("image 0: " + outside)},
      {"a track's sectors stored in another order", reordered, ours, 1,
       "talvenrode: 000/FILE0001: would read back as a file of 1,000 bytes with CRC-32 " +
           crc_of(kFile1) + ", not as the patch makes it (" + made1 +
           ")\ntalvenrode: image 0: the patch would change bytes outside the files it lists, "
           "where game.d88 differs from the patch's source: they may be game.d88's own\n"},
      {"the catalogue's sectors stored in another order", cut_label, ours, 1,
       "talvenrode: 000/FILE0001: would not be there, where the patch makes " + made1 +
           "\ntalvenrode: 000/FILE0003: would not be there, where the patch makes " + made3 +
           "\ntalvenrode: image 0: would no longer be a disk of the game\n"},
      {"a file lying where the patch writes", overlaid, ours, 1,
       "talvenrode: 000/FILE0005: would no longer read as it does in game.d88\n"},
      {"a catalogue entry the patch writes over", entry, whole, 1,
       "talvenrode: image 0: its catalogue would change beyond the entries of the files the "
       "patch changes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", c.dump);
    write("game.bps", c.patch);
    const CommandResult result =
        talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(
        result.err,
        console_message(c.err + (c.status == 0 ? "" : "talvenrode: nothing written to out.d88\n")));
    // Three names when out.d88 was written, and the two inputs alone when it was refused.
    EXPECT_EQ(names().size(), c.status == 0 ? 3u : 2u);
  }
}

// ---- Manifests that lie -------------------------------------------------------------------

/// The paths of the files `diff`'s lines name, of image 0: "000/FILE0005".
std::vector<std::string> diff_files(const std::string& diff) {
  // Reads the file names out of the diff command's output, so that its view of what changed can be
  // compared with apply's. The eight characters after the two spaces are the name, as in FILE0005.
  // The path gets 000/ because these tests have a single image.
  std::vector<std::string> files;
  std::istringstream lines(diff);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  FILE", 0) == 0) files.push_back("000/" + line.substr(2, 8));
  }
  return files;
}

/// The paths of the files a summary of apply names.
std::vector<std::string> summary_files(const std::string& summary) {
  // Takes the path from each line that starts with 000/ and keeps the order. Lines about an image
  // and the final count are passed over, so the number of results is also the number of files the
  // last line should report.
  std::vector<std::string> files;
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    // As written in a test, or as the command printed it, with the platform's separators.
    if (line.rfind("000/", 0) == 0 || line.rfind(native("000/"), 0) == 0) {
      // Skips the four characters of the directory, whichever separator follows it, and writes the
      // path with a slash, so both spellings give equal results.
      files.push_back("000/" + line.substr(4, 8));
    }
  }
  return files;
}

// Patches whose manifest does not describe what they write, on their source and on another
// dump: the summary names what was written, and the manifest's word is warned of on the
// source and refused on the dump; a change outside the files is named, or refused on a
// dump whose bytes there the manifest cannot tell from its own.
TEST_F(PatchTest, TheSummaryIsOfWhatWasWrittenWhateverTheManifestSays) {
  using talvenrode::ManifestFile;
  // Sizes that occur in no other slot, so the expected lines cannot match the wrong file by
  // chance.
  const Bytes new0 = pattern(331, 11);
  const Bytes new5 = pattern(785, 12);
  // Targets that each change little: slot 0, slot 5, a move of slot 3 with the same contents, or
  // slots 0 and 5 together. The cases combine one of them with an edit of its true manifest.
  const Bytes one = game_disk().file(0, 3, 0x00, new0).build();
  const Bytes five = game_disk().file(5, 10, 0x01, new5).build();
  const Bytes moved = game_disk().file(3, 20, 0x00, kFile3).build();
  const Bytes both = game_disk().file(0, 3, 0x00, new0).file(5, 10, 0x01, new5).build();
  // Its write-protect flag set and a free byte after slot 0's room changed.
  Bytes header_and_free = one;
  header_and_free[0x1A] = 0x10;
  // Slot 0 starts this track and has 512 bytes of room, and the next file starts at offset 2,048.
  // Byte 600 therefore belongs to no file.
  header_and_free[sector_data(3, 1) + 600] ^= 0xFF;
  // Another dump, by its name only, and one whose free bytes differ too.
  Bytes renamed = game_disk("TALVENRODE 1A").build();
  // The second dump also differs in a free byte on track 20. A patch that changes free bytes is
  // carried over to the first dump but not to this one, whose differing bytes could be the
  // player's own.
  Bytes saved = flipped(renamed, sector_data(20, 1));
  using Edit = std::function<void(std::vector<ManifestFile>&)>;
  // A file that exists in neither disk: 5,000 bytes with a made-up CRC-32. It is used whole as a
  // listed file's two sides, and its size and CRC-32 replace true ones in another case.
  const talvenrode::SlotSide lie{true, {0, 0, 5000}, true, 0xdeadbeef};
  const std::string c0 = crc_of(new0), c5 = crc_of(new5);
  const std::string said = "game.bps: its manifest ";
  // Comes first whenever the manifest and the written bytes disagree on the patch's own source.
  // The command then takes the summary from the output, so the user still learns what really
  // changed.
  const std::string heading =
      "game.bps: its manifest does not describe what the patch writes; what was written is read "
      "from the output";
  // One patch body with one manifest gives two results. On the source the bytes are known to be
  // right, so a false manifest costs warnings. On another dump the manifest is the only evidence
  // that the patch fits, so a disagreement is refused.
  const struct {
    const char* name;
    Bytes target;
    Edit edit;
    std::vector<std::string> warnings;  // on the source, after the heading
    std::string summary;
    std::vector<std::string> refusals;      // on the dump; none: it is carried over
    // Points at a local of this test, or is null for the usual other dump, which saves naming that
    // dump in every case.
    const Bytes* dump = nullptr;            // else `renamed`
    std::vector<std::string> carried = {};  // said of the dump, besides its name
  } cases[] = {
      {"a change not listed",
       both,
       [](auto& files) { files.erase(files.begin() + 1); },
       {said + "does not list 000/FILE0005, which the patch changes"},
       "000/FILE0000: 300 -> 331 bytes\n000/FILE0005: 3,000 -> 785 bytes\n",
       {"000/FILE0005: would no longer read as it does in game.d88",
        "image 0: its catalogue would change beyond the entries of the files the patch changes"}},
      {"a listed change not made",
       one,
       [&](auto& files) {
         // Inserted second to keep the list in slot order, after slot 0. The claim about the
         // file's old contents is false as well, so on the other dump it is refused for not
         // matching what is there.
         files.insert(files.begin() + 1, ManifestFile{0, 2, "FILE0002", lie, lie});
       },
       {said + "lists 000/FILE0002, which the patch does not change"},
       "000/FILE0000: 300 -> 331 bytes\n",
       {"000/FILE0002: game.d88 has a file of 200 bytes with CRC-32 " + crc_of(kFile2) +
        ", the patch was made from a file of 5,000 bytes with CRC-32 deadbeef"}},
      {"a file listed as it stays",
       one,
       [&](auto& files) {
         // The true place, size and CRC-32 of slot 2, given as both before and after. Nothing here
         // is false except that it counts as a change, and that alone is enough for a warning on
         // the source and a refusal on the dump.
         const talvenrode::SlotSide as_is{true, {3, 0x1300, 200}, true, bpstest::crc32_of(kFile2)};
         files.insert(files.begin() + 1, ManifestFile{0, 2, "FILE0002", as_is, as_is});
       },
       {said + "lists 000/FILE0002, which the patch does not change"},
       "000/FILE0000: 300 -> 331 bytes\n",
       {said + "lists 000/FILE0002, which the patch does not change"}},
      {"another slot",
       five,
       [](auto& files) {
         // Slot and name change together, so the entry is consistent in itself and is wrong about
         // which file it describes.
         files[0].slot = 4;
         files[0].name = "FILE0004";
       },
       {said + "lists 000/FILE0004, which the patch does not change",
        said + "does not list 000/FILE0005, which the patch changes"},
       "000/FILE0005: 3,000 -> 785 bytes\n",
       {"000/FILE0004: game.d88 has a file of 100 bytes with CRC-32 " + crc_of(kFile4) +
            ", the patch was made from a file of 3,000 bytes with CRC-32 " + crc_of(kFile5),
        "000/FILE0005: would no longer read as it does in game.d88",
        "image 0: its catalogue would change beyond the entries of the files the patch changes"}},
      {"another image",
       five,
       [](auto& files) { files[0].image = 1; },
       {said + "does not list 000/FILE0005, which the patch changes",
        said + "lists 001/FILE0005, which the patch does not change"},
       "000/FILE0005: 3,000 -> 785 bytes\n",
       {"001/FILE0005: game.d88 has no such file, the patch was made from a file of 3,000 bytes "
        "with CRC-32 " +
            crc_of(kFile5),
        "000/FILE0005: would no longer read as it does in game.d88",
        "image 0: its catalogue would change beyond the entries of the files the patch changes"}},
      {"wrong sizes and CRC-32s",
       both,
       [&](auto& files) {
         // The before sides stay true. The dump therefore passes the check of what the patch
         // starts from, and the refusal comes from comparing what would be written.
         for (ManifestFile& file : files) {
           file.after.entry.size = lie.entry.size;
           file.after.crc32 = lie.crc32;
         }
       },
       {said + "says 000/FILE0000 goes from 300 bytes with CRC-32 " + crc_of(kFile0) +
            " to 5,000 bytes with CRC-32 deadbeef, and the patch takes it from 300 bytes with "
            "CRC-32 " +
            crc_of(kFile0) + " to 331 bytes with CRC-32 " + c0,
        said + "says 000/FILE0005 goes from 3,000 bytes with CRC-32 " + crc_of(kFile5) +
            " to 5,000 bytes with CRC-32 deadbeef, and the patch takes it from 3,000 bytes with "
            "CRC-32 " +
            crc_of(kFile5) + " to 785 bytes with CRC-32 " + c5},
       "000/FILE0000: 300 -> 331 bytes\n000/FILE0005: 3,000 -> 785 bytes\n",
       {"000/FILE0000: would read back as a file of 331 bytes with CRC-32 " + c0 +
            ", not as the patch makes it (a file of 5,000 bytes with CRC-32 deadbeef)",
        "000/FILE0005: would read back as a file of 785 bytes with CRC-32 " + c5 +
            ", not as the patch makes it (a file of 5,000 bytes with CRC-32 deadbeef)"}},
      {"a header byte and a free byte changed",
       header_and_free,
       [](auto&) {},
       {},
       "000/FILE0000: 300 -> 331 bytes\nimage 0: write-protect flag clear -> set\nimage 0: bytes "
       "outside the game's files changed\n",
       {}},
      {"a wrong place",
       five,
       [](auto& files) { files[0].after.entry.start_track = 20; },
       {said + "says 000/FILE0005 goes from 3,000 bytes with CRC-32 " + crc_of(kFile5) +
        " at track 10 offset 256 to 785 bytes with CRC-32 " + c5 +
        " at track 20 offset 256, and the patch takes it from 3,000 bytes with CRC-32 " +
        crc_of(kFile5) + " at track 10 offset 256 to 785 bytes with CRC-32 " + c5 +
        " at track 10 offset 256"},
       "000/FILE0005: 3,000 -> 785 bytes\n",
       {said + "says 000/FILE0005 goes from 3,000 bytes with CRC-32 " + crc_of(kFile5) +
        " at track 10 offset 256 to 785 bytes with CRC-32 " + c5 +
        " at track 20 offset 256, and the patch takes it from 3,000 bytes with CRC-32 " +
        crc_of(kFile5) + " at track 10 offset 256 to 785 bytes with CRC-32 " + c5 +
        " at track 10 offset 256"}},
      {"a wrong size before",
       five,
       [](auto& files) { files[0].before.entry.size = 2999; },
       {said + "says 000/FILE0005 goes from 2,999 bytes with CRC-32 " + crc_of(kFile5) +
        " to 785 bytes with CRC-32 " + c5 +
        ", and the patch takes it from 3,000 bytes with CRC-32 " + crc_of(kFile5) +
        " to 785 bytes with CRC-32 " + c5},
       "000/FILE0005: 3,000 -> 785 bytes\n",
       // Which the dump may be: it is carried over, and said.
       {},
       nullptr,
       {"000/FILE0005: differs from the patch's source; replaced by the patch"}},
      {"a move not said",
       moved,
       [](auto& files) { files[0].after.entry = files[0].before.entry; },
       {said + "says 000/FILE0003 goes from 100 bytes with CRC-32 " + crc_of(kFile3) +
        " to 100 bytes with CRC-32 " + crc_of(kFile3) +
        ", and the patch takes it from 100 bytes with CRC-32 " + crc_of(kFile3) +
        " at track 4 offset 2,048 to 100 bytes with CRC-32 " + crc_of(kFile3) +
        " at track 20 offset 0"},
       "000/FILE0003: 100 -> 100 bytes, moved from track 4 offset 2,048 to track 20 offset 0\n",
       {said + "says 000/FILE0003 goes from 100 bytes with CRC-32 " + crc_of(kFile3) +
        " to 100 bytes with CRC-32 " + crc_of(kFile3) +
        ", and the patch takes it from 100 bytes with CRC-32 " + crc_of(kFile3) +
        " at track 4 offset 2,048 to 100 bytes with CRC-32 " + crc_of(kFile3) +
        " at track 20 offset 0"}},
      {"a free byte changed, where the dump's free bytes differ",
       header_and_free,
       [](auto&) {},
       {},
       "000/FILE0000: 300 -> 331 bytes\nimage 0: write-protect flag clear -> set\nimage 0: bytes "
       "outside the game's files changed\n",
       {"image 0: the patch would change bytes outside the files it lists, where game.d88 differs "
        "from the patch's source: they may be game.d88's own"},
       &saved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the true manifest of the pair, edits it, and then encodes the same pair again
    // with the result as metadata. The actions and all CRC-32s are valid, so the manifest is the
    // one thing that is false.
    talvenrode::MadePatch made;
    ASSERT_EQ(talvenrode::make_game_patch(kGame.data(), kGame.size(), c.target.data(),
                                          c.target.size(), made),
              0);
    c.edit(made.manifest.files);
    Bytes patch;
    ASSERT_TRUE(bps::create_patch(kGame.data(), kGame.size(), c.target.data(), c.target.size(),
                                  talvenrode::manifest_text(made.manifest), patch));
    // On the patch's source: what was written, whatever the manifest says.
    clear();
    write("game.d88", kGame);
    write("game.bps", patch);
    CommandResult result = talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
    // The dump is the patch's exact source, so the command writes the output in spite of the
    // manifest's claims.
    EXPECT_EQ(result.status, 0);
    // The heading appears when there is something to say under it. Cases with no warnings expect
    // an empty error output.
    std::string warnings = c.warnings.empty() ? "" : "talvenrode: warning: " + heading + "\n";
    for (const std::string& w : c.warnings) warnings += "talvenrode: warning: " + w + "\n";
    EXPECT_EQ(result.err, console_message(warnings));
    // Counted from the expected lines. A case that also changes the header and free bytes has
    // three lines and still reports 1 file.
    const std::size_t files = summary_files(c.summary).size();
    EXPECT_EQ(result.out, console_message(c.summary + "wrote out.d88: " + std::to_string(files) +
                                          (files == 1 ? " file" : " files") + " changed\n"));
    EXPECT_TRUE(read("out.d88") == c.target);
    const CommandResult diff = talvenrode({"diff", "game.d88", "out.d88"});
    // Asks a second command what changed between input and output. The two lists must agree in
    // names and order, so the summary cannot simply repeat the manifest.
    EXPECT_EQ(summary_files(result.out), diff_files(diff.out)) << diff.out;

    // On another dump: refused where the manifest does not describe the patch.
    clear();
    const Bytes& dump = c.dump ? *c.dump : renamed;
    write("game.d88", dump);
    write("game.bps", patch);
    result = talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
    // No refusals listed means that the patch is carried over. The expected count is fixed at 1
    // because each case without refusals changes one file; a new one that changed more would need
    // this line adapted.
    if (c.refusals.empty()) {
      std::string carried;
      for (const std::string& w : c.carried) carried += "talvenrode: warning: " + w + "\n";
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, console_message(c.summary + "wrote out.d88: 1 file changed\n"));
      EXPECT_EQ(result.err,
                console_message("talvenrode: warning: game.d88 is another dump than the patch's "
                                "source (CRC-32 " +
                                crc_of(dump) + ", the patch's " + crc_of(kGame) +
                                "); the patch is carried over, as every file it changes reads "
                                "back as it makes it\ntalvenrode: warning: image 0: name "
                                "\"TALVENRODE 1A\" in game.d88, \"TALVENRODE 1\" in the "
                                "patch's source; kept\n" +
                                carried));
      continue;
    }
    EXPECT_EQ(result.status, 1);
    // Refusals are expected in the order listed, each on its own line, and the "nothing written"
    // line comes once at the end.
    std::string refusals;
    for (const std::string& r : c.refusals) refusals += "talvenrode: " + r + "\n";
    EXPECT_EQ(result.err, console_message(refusals + "talvenrode: nothing written to out.d88\n"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(names(), (std::vector<std::string>{"game.bps", "game.d88"}));
  }
}

// The CRC-32 a patch states about itself: its last four bytes, lowest byte first. The loop runs
// from the last byte back to the fourth last, so the bytes 78 56 34 12 give 0x12345678. The patch
// must have at least four bytes, or the bound would wrap around.
std::uint32_t stated_crc(const Bytes& patch) {
  std::uint32_t crc = 0;
  for (std::size_t i = patch.size(); i-- > patch.size() - 4;) crc = crc << 8 | patch[i];
  return crc;
}

// The D88 file does not exist, so an attempt to open it first would show in the error. Getting the
// patch's fault instead proves the order, and spares the user a second round after fixing the D88
// path.
TEST_F(PatchTest, APatchAtFaultIsRefusedBeforeTheD88FileIsRead) {
  Bytes damaged = game_patch(kGame, kEdited);
  // The first byte after the four of "BPS1". The start stays recognisable, so the file is reported
  // as damaged and not as something other than a patch.
  damaged[4] ^= 0x01;
  write("game.bps", damaged);
  const CommandResult result =
      talvenrode({"patch", "apply", "absent.d88", "game.bps", "-o", "out.d88"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, console_message("talvenrode: game.bps is damaged: its CRC-32 is " +
                                        crc_of(Bytes(damaged.begin(), damaged.end() - 4)) +
                                        ", and it says " + hex8(stated_crc(damaged)) +
                                        "\ntalvenrode: nothing written to out.d88\n"));
  EXPECT_EQ(names(), std::vector<std::string>{"game.bps"});

  // With both files absent, the patch is the one named. The reason is taken from strerror, as its
  // wording belongs to the platform's C library.
  const CommandResult absent =
      talvenrode({"patch", "apply", "absent.d88", "absent.bps", "-o", "out.d88"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, console_message("talvenrode: cannot open absent.bps: " +
                                        std::string(std::strerror(ENOENT)) +
                                        "\ntalvenrode: nothing written to out.d88\n"));
  EXPECT_EQ(names(), std::vector<std::string>{"game.bps"});
}

// ---- info -----------------------------------------------------------------------------------

TEST_F(PatchTest, InfoSaysWhatAPatchMakesAndWhichFilesItChanges) {
  // Info needs no D88 file, so all it says comes from the patch: the manifest's changes are
  // introduced as what the manifest says, because nothing has been applied to confirm them.
  const Bytes ours = game_patch(kGame, kEdited);
  const bps::PatchInfo info = info_of(ours);
  Bytes foreign;
  // Eight bytes of metadata that are not JSON, as another tool could store. Info gives their
  // length and does not treat them as an error.
  bps::create_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(), "<patch/>",
                    foreign);
  const std::string header = "source: 416,688 bytes with CRC-32 " + crc_of(kGame) +
                             "\ntarget: 416,688 bytes with CRC-32 " + crc_of(kEdited) + "\n";
  write("ours.bps", ours);
  write("foreign.bps", foreign);
  write("game.d88", kGame);
  fs::create_directory(dir() / "work");
  // Patches of both kinds, then inputs that are no patch. The smallest patch in the last message
  // has 19 bytes: 4 for "BPS1", one for each of three numbers and 12 for three CRC-32s.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
    {"a patch of ours",
     {"ours.bps"},
     0,
     "ours.bps: a BPS patch of " + grouped(ours.size()) + " bytes\n" + header + "actions: " +
         grouped(info.actions_size) + " bytes\nmetadata: " + grouped(info.metadata.size()) +
         " bytes, its manifest says it changes 2 files\n"
         "  000/FILE0001: 1,000 -> 1,000 bytes\n  000/FILE0003: 100 -> 90 bytes\n",
     ""},
    {"a patch of another program's",
     {"foreign.bps"},
     0,
     "foreign.bps: a BPS patch of " + grouped(foreign.size()) + " bytes\n" + header +
         "actions: " + grouped(info_of(foreign).actions_size) +
         " bytes\nmetadata: 8 bytes, not a manifest of talvenrode's\n",
     ""},
    {"no patch at all",
     {"game.d88"},
     1,
     "",
     "talvenrode: game.d88 is not a BPS patch: it does not start with \"BPS1\"\n"},
    {"a directory", {"work"}, 1, "", "talvenrode: work is not a BPS patch: it is a directory\n"},
    {"nothing there",
     {"absent.bps"},
     1,
     "",
     "talvenrode: cannot open absent.bps: " + std::string(std::strerror(ENOENT)) + "\n"},
#if !defined(_WIN32)
    // Read as it comes; with no writer, it has ended.
    {"a FIFO",
     {"fifo.bps"},
     1,
     "",
     "talvenrode: fifo.bps is not a BPS patch: it has 0 bytes, fewer than the 19 of the "
     "smallest\n"},
#endif
  };
#if !defined(_WIN32)
  // Must exist before the loop runs info on it. If it cannot be made the test stops, since that
  // case would then report a missing file.
  ASSERT_EQ(mkfifo((dir() / "fifo.bps").c_str(), 0600), 0);
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"patch", "info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = talvenrode(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, console_message(c.out));
    EXPECT_EQ(result.err, console_message(c.err));
  }

  const CommandResult json = talvenrode({"patch", "info", "ours.bps", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  // Parsing throws if the output is not one JSON document, so extra text on standard output fails
  // the test too.
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["file"], "ours.bps");
  EXPECT_EQ(document["size"], ours.size());
  EXPECT_EQ(document["source"], nlohmann::json({{"size", kGame.size()}, {"crc32", crc_of(kGame)}}));
  EXPECT_EQ(document["target"],
            nlohmann::json({{"size", kEdited.size()}, {"crc32", crc_of(kEdited)}}));
  EXPECT_EQ(document["actions_size"], info.actions_size);
  EXPECT_EQ(document["metadata_size"], info.metadata.size());
  // The manifest appears as an object inside the document, equal to the parsed metadata, and not
  // as a string that a reader would have to parse again.
  EXPECT_EQ(document["manifest"], nlohmann::json::parse(info.metadata));
  // The files are in slot order, so index 1 is FILE0003 after FILE0001. It stays where it was, and
  // its after side then holds a size and a CRC-32 and no place.
  EXPECT_EQ(document["manifest"]["files"][1]["after"],
            nlohmann::json::parse("{\"size\":90,\"crc32\":\"" + crc_of(pattern(90, 40)) + "\"}"));
  const CommandResult plain = talvenrode({"patch", "info", "foreign.bps", "--json"});
  EXPECT_EQ(nlohmann::json::parse(plain.out)["manifest"], nullptr);
}

// ---- create -C refuses what insert refuses -------------------------------------------------

TEST_F(PatchTest, CreateRefusesWhatInsertRefusesAndWritesNothing) {
  // Each refusal proposes a way out, and the test then takes it. Slot 1 starts 2,048 bytes after
  // slot 0, which explains both texts: 600 bytes exceed the room of 512 but would fit with --grow,
  // and 2,100 bytes would reach 52 bytes into the next file even so.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string err;
    std::vector<std::string> fix;  // what the refusal proposes, which then succeeds
  } cases[] = {
      {"too big without --grow",
       {},
       "talvenrode: work/000/FILE0000: 600 bytes do not fit its room of 512 bytes; with --grow it "
       "may have up to 2,048\n",
       {"--grow"}},
      {"onto another file with --grow",
       {"--grow"},
       "talvenrode: work/000/FILE0000: would overwrite 52 bytes of work/000/FILE0001; --relocate "
       "would move it to track 0 offset 0\n",
       {"--grow", "--relocate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", kGame);
    ASSERT_EQ(talvenrode({"extract", "game.d88", "-C", "work"}).status, 0);
    // The size follows from the case: 600 bytes where no option is given, 2,100 where --grow is
    // already there and must still not be enough.
    write("work/000/FILE0000", pattern(c.options.empty() ? 600 : 2100, 1));
    std::vector<std::string> args = {"patch", "create", "game.d88", "-C", "work", "-o", "p.bps"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = talvenrode(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(c.err + "talvenrode: nothing written to p.bps\n"));
    EXPECT_EQ(names(), (std::vector<std::string>{"game.d88", "work"}));
    // Cuts the arguments back to the seven that all cases share, up to p.bps, so that fix gives
    // the complete set of options and --grow is not passed twice. A change to the base arguments
    // must change this number.
    args.resize(7);
    args.insert(args.end(), c.fix.begin(), c.fix.end());
    EXPECT_EQ(talvenrode(args).status, 0);
  }
}

// ---- What neither command writes over ---------------------------------------------------------

TEST_F(PatchTest, NeitherCommandWritesOverTheFilesItReads) {
  // Covers each input that the output could replace. The path written as ./new.d88 shows that the
  // same file is recognised under another spelling, and the dry run shows that the check is made
  // even when nothing would be written.
  const Bytes ours = game_patch(kGame, kEdited);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a patch over the original",
       {"create", "game.d88", "new.d88", "-o", "game.d88"},
       "talvenrode: will not overwrite game.d88: it is the D88 file being read\n"},
      {"a patch over the modified file",
       {"create", "game.d88", "new.d88", "-o", "./new.d88"},
       "talvenrode: will not overwrite ./new.d88: it is the D88 file being read\n"},
      {"a D88 file over the patch",
       {"apply", "game.d88", "game.bps", "-o", "game.bps"},
       "talvenrode: will not overwrite game.bps: it is the patch being read\n"},
      {"a dry run over the patch",
       {"apply", "game.d88", "game.bps", "-o", "game.bps", "-n"},
       "talvenrode: will not overwrite game.bps: it is the patch being read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", kGame);
    write("new.d88", kEdited);
    write("game.bps", ours);
    // The whole tree is recorded before the run, so the comparison afterwards covers the contents
    // of all three files and any new one.
    const d88test::Tree before = tree_of(dir());
    std::vector<std::string> args = {"patch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult result = talvenrode(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(c.err));
    expect_tree(tree_of(dir()), before);
  }
}

// ---- Where the outputs go ------------------------------------------------------------------

const Bytes kNew = game_disk().file(0, 3, 0x00, pattern(400, 1)).build();

// Runs apply through the table of output cases written for commands that produce a D88 file. The
// patch is handed to the table as an additional file, since it lies in the directory too and must
// be in each expected tree.
TEST_F(PatchTest, ApplyWritesItsOutputAsInsertDoes) {
  const Bytes patch = game_patch(kGame, kNew);
  for (const OutputCase& c : output_cases(kGame, kNew, "the D88 file", {{"game.bps", patch}})) {
    SCOPED_TRACE(c.name);
    for (const bool dry : {true, false}) {
      SCOPED_TRACE(dry ? "dry run" : "real run");
      // The case before may have left read-only files, which some platforms will not delete, so
      // write permission is restored before clearing. Symbolic links are skipped because changing
      // permissions follows them to their target. Errors are ignored here: this is only
      // preparation for clear.
      for (const auto& entry : fs::recursive_directory_iterator(dir())) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
          fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
      }
      clear();
      write("game.d88", kGame);
      write("game.bps", patch);
      // Runs after the inputs are written, as a case may set up its output relative to them, and
      // before the tree is recorded, so that its preparations count as the starting state.
      c.prepare(dir());
      const d88test::Tree before = tree_of(dir());
      RunOptions how;
      how.timeout_seconds = 60;  // a FIFO opened for writing would wait for ever
      how.output_terminal = c.terminal;
#if !defined(_WIN32)
      // A real pipe is used when the output goes to standard output, except in a case that asks
      // for a terminal. The command tells the two apart.
      how.output_pipe = !c.terminal && c.output == "-";
#endif
      std::vector<std::string> args = {"patch", "apply", "game.d88", "game.bps", "-o", c.output};
      if (dry) args.push_back("-n");
      const CommandResult result = talvenrode(args, how);
      EXPECT_EQ(result.status, c.status);
      const bool to_standard_output = c.output == "-";
      std::string lines;
      if (c.status == 0) {
        lines = "000/FILE0000: 300 -> 400 bytes\n" + std::string(dry ? "would write " : "wrote ") +
                (to_standard_output ? "standard output" : c.output) + ": 1 file changed\n";
      }
      // When the D88 file itself goes to standard output, its bytes must be all there is on it.
      // The summary moves to standard error, where the comparison below expects it, also in a dry
      // run.
      if (to_standard_output && c.status == 0 && !dry) {
        EXPECT_TRUE(Bytes(result.out.begin(), result.out.end()) == kNew);
      } else {
        EXPECT_EQ(result.out, console_message(to_standard_output ? "" : lines));
      }
      EXPECT_EQ(result.err, console_message(c.err + (to_standard_output ? lines : "")));
      if (dry) {
        // A dry run must not change the tree at all, whatever the output is: no file made,
        // replaced or cut short.
        expect_tree(tree_of(dir()), before);
      } else {
        expect_tree(tree_of(dir()), c.after);
        // Some cases have more to check than a tree can show. The function is empty for the
        // others.
        if (c.check) c.check(dir());
      }
    }
  }
}

// Where create may put a patch: a new file, over an old one, or into a pipe, but not onto a
// directory or a terminal. The patch's bytes must be the same wherever they go.
TEST_F(PatchTest, CreateWritesThePatchToAFileOrAPipe) {
  const Bytes patch = game_patch(kGame, kNew);
  const std::string lines = "000/FILE0000: 300 -> 400 bytes\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::string output;
    int status;
    std::string out, err;
    bool terminal = false;
  };
  // Refusing the directory or the terminal happens without the "nothing written" line, so the
  // texts here are complete. As with apply, the summary goes to standard error when the patch
  // takes standard output.
  std::vector<Case> cases = {
      {"a new file", [](const fs::path&) {}, "p.bps", 0,
       lines + "wrote p.bps: 1 file changed, 5 unchanged\n", ""},
      {"an existing file",
       [](const fs::path& dir) { d88test::write_file(dir / "p.bps", pattern(10, 1)); }, "p.bps", 0,
       lines + "wrote p.bps: 1 file changed, 5 unchanged\n", ""},
      {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "p.bps"); }, "p.bps", 1,
       "", "talvenrode: will not overwrite p.bps: it is a directory, not a regular file\n"},
  };
#if !defined(_WIN32)
  cases.push_back({"standard output", [](const fs::path&) {}, "-", 0, "",
                   lines + "wrote standard output: 1 file changed, 5 unchanged\n"});
  cases.push_back({"standard output on a terminal", [](const fs::path&) {}, "-", 1, "",
                   "talvenrode: will not write the patch to standard output: it is a terminal\n",
                   true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", kGame);
    write("new.d88", kNew);
    c.prepare(dir());
    RunOptions how;
    how.output_terminal = c.terminal;
#if !defined(_WIN32)
    how.output_pipe = !c.terminal && c.output == "-";
#endif
    const CommandResult result =
        talvenrode({"patch", "create", "game.d88", "new.d88", "-o", c.output}, how);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, console_message(c.err));
    // Standard output is compared as raw bytes here, since a patch is binary and text conversion
    // would spoil the comparison.
    if (c.output == "-" && c.status == 0) {
      EXPECT_TRUE(Bytes(result.out.begin(), result.out.end()) == patch);
    } else {
      EXPECT_EQ(result.out, console_message(c.out));
    }
    if (c.output != "-" && c.status == 0) {
      EXPECT_TRUE(read("p.bps") == patch);
    }
  }
}

// ---- Hostile patches -----------------------------------------------------------------------

/// Runs `talvenrode args...` in this process, so that its allocations can be watched.
CommandResult run_here(const std::vector<std::string>& args) {
  // A child process's memory could not be counted from here, so this calls the toolkit's entry
  // point directly. The pointers refer to the strings in args, which outlive the call. The array
  // ends with a null pointer that the count leaves out, as for main. Paths are resolved against
  // this process's directory, so callers must change into the test's directory first.
  std::vector<const char*> argv = {"talvenrode"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  CommandResult result;
  result.status = talvenrode::run_toolkit(static_cast<int>(argv.size() - 1), argv.data(), out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// Each patch claims or does something that would be costly or out of bounds if taken at its word.
// Besides the right message, the test limits the largest single allocation and the number of
// allocations, which shows that stated figures are checked before memory is set aside for them.
TEST_F(PatchTest, HostilePatchesAreRefusedOrAppliedAtTheCostOfTheFiles) {
  using bpstest::PatchBuilder;
  // Starts each case from correct sizes and CRC-32s for a pair of equal files, so that the one
  // thing the case then adds is what gets reported.
  const auto hostile = [] { return PatchBuilder().pair(kGame, kGame); };
  const std::size_t size = kGame.size();
  // Where the first action starts when the header is the usual one. Messages quote the offset, and
  // reading it from a built patch avoids working out how long the encoded sizes are. The case with
  // two actions adds 2, for the first action's command byte and its one literal byte.
  const std::size_t actions = info_of(hostile().build()).actions_offset;
  const std::string at = "its action at offset " + grouped(actions) + " ";
  // A million and a half one-byte actions, each a copy of the byte before the one it
  // writes, after a source read of every byte one at a time: the source twice and more.
  PatchBuilder many = PatchBuilder();
  Bytes repeated = kGame;
  // Goes on from the disk's first byte, and past its end reads bytes that were appended earlier,
  // so the disk's contents repeat. The result has 416,688 + 1,500,000 = 1,916,688 bytes.
  for (std::size_t i = 0; i < 1'500'000; ++i) repeated.push_back(repeated[i]);
  many.pair(kGame, repeated);
  for (std::size_t i = 0; i < size; ++i) many.source_read(1);
  // Offsets are relative to where the previous copy ended, so 0 means to go on from there. The
  // copies thus read bytes 0, 1, 2 and so on, which is how the expected bytes were built. The loop
  // below starts at 1 because this line is the first of the million and a half.
  many.target_copy(1, 0);
  for (std::size_t i = 1; i < 1'500'000; ++i) many.target_copy(1, 0);
  // The manifest bomb: 55 MB of a manifest's JSON listing a million files.
  std::string bomb = manifest_of(kGame, kEdited);
  // Keeps everything up to and including "files":[, the last 9 characters of what remains, so the
  // start of the manifest is genuine. The array is then filled with a million entries and closed
  // again.
  bomb.erase(bomb.find("\"files\":[") + 9);
  for (int i = 0; i < 1'000'000; ++i) {
    bomb += std::string(i == 0 ? "" : ",") +
            "{\"image\":0,\"slot\":10,\"name\":\"FILE000A\",\"before\":null}";
  }
  bomb += "]}";
  // The patch itself is sound and writes the whole target literally. Only its manifest is
  // oversized, so apply must give up on the manifest and still produce the right file.
  const Bytes bombed =
      PatchBuilder().pair(kGame, kEdited).metadata(bomb).target_read(kEdited).build();
  // In the 64-bit case the faulty number is the second one: four bytes of "BPS1" and a first
  // number of one byte put it at offset 5. The copy from byte 5 fails although the target is
  // larger, because a copy may only read what has been written so far, which is 1 byte.
  const struct {
    const char* name;
    Bytes patch;
    int status;
    std::string err;              // before "nothing written", when refused; else all of it
    const Bytes* made = nullptr;  // what it writes, when not `repeated`
  } cases[] = {
      {"a source size near 2^64", PatchBuilder().pair(kGame, kEdited).source_size(kMax).build(), 1,
       "game.bps was not made from game.d88, and has no manifest to carry it over to another "
       "dump: game.d88 has 416,688 bytes with CRC-32 " +
           crc_of(kGame) + ", the patch's source 18,446,744,073,709,551,615 bytes with CRC-32 " +
           crc_of(kGame)},
      {"a target size near 2^64", hostile().target_size(kMax - 1).build(), 1,
       "cannot apply game.bps: it makes a file of 18,446,744,073,709,551,614 bytes, more than "
       "the 1,073,741,824 this applies"},
      {"a number longer than 64 bits",
       hostile().raw_header(Bytes{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}).build(), 1,
       "game.bps is damaged: the number at offset 5 is larger than 64 bits hold"},
      {"metadata larger than the file", hostile().metadata("x").metadata_size(kMax / 2).build(), 1,
       "game.bps is damaged: its metadata of 9,223,372,036,854,775,807 bytes runs past its end "
       "(1 are left)"},
      {"a copy from before the start", hostile().source_copy(10, -1).build(), 1,
       "game.bps is damaged: " + at + "moves a cursor 1 byte back from byte 0, before the start"},
      {"a copy past the end of the source",
       hostile().source_copy(10, static_cast<std::int64_t>(size)).build(), 1,
       "game.bps is damaged: " + at +
           "copies the source up to byte 416,698, past its end (416,688)"},
      {"a read past the end of the source",
       hostile().target_size(size + 10).source_read(size + 10).build(), 1,
       "game.bps is damaged: " + at +
           "reads the source up to byte 416,698, past its end (416,688)"},
      {"a copy of the target not yet written", hostile().target_read({1}).target_copy(1, 5).build(),
       1,
       "game.bps is damaged: its action at offset " + grouped(actions + 2) +
           " copies the target from byte 5, of which 1 are written"},
      {"an action past the target's size", hostile().source_read(size + 1).build(), 1,
       "game.bps is damaged: " + at +
           "writes the target up to byte 416,689, past its size (416,688)"},
      {"a read past the end of the patch", hostile().action(1, 1000).build(), 1,
       "game.bps is damaged: " + at + "takes 1,000 bytes from the patch, which has 0 left"},
      {"millions of one-byte actions", many.build(), 0, ""},
      {"a manifest of a million files", bombed, 0,
       "talvenrode: warning: game.bps: its manifest is larger than any disk's (its " +
           grouped(bomb.size()) +
           " bytes are more than the 16,777,216 of any manifest) and is not read; it is applied "
           "as a plain BPS patch\n",
       &kEdited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    write("game.d88", kGame);
    write("game.bps", c.patch);
    const std::string out = "out.d88";
    const fs::path previous = fs::current_path();
    // Needed because the command now runs in this process, with relative paths. The old directory
    // is restored before any check, and no assertion that could leave the test early stands in
    // between.
    fs::current_path(dir());
    // Reset right before the run and read right after it, so that building the test's own strings
    // and files is not counted against the command.
    tests::largest_allocation = 0;
    tests::allocations = 0;
    const CommandResult result = run_here({"patch", "apply", "game.d88", "game.bps", "-o", out});
    const std::size_t largest = tests::largest_allocation;
    const std::size_t allocations = tests::allocations;
    fs::current_path(previous);
    EXPECT_EQ(result.status, c.status);
    // Both texts are given without the program's name in refused cases, which is added here, and
    // in full in the cases that succeed.
    if (c.status != 0) {
      EXPECT_EQ(result.err,
                "talvenrode: " + c.err + "\ntalvenrode: nothing written to " + out + "\n");
      EXPECT_EQ(names(), (std::vector<std::string>{"game.bps", "game.d88"}));
    } else {
      EXPECT_EQ(result.err, c.err);
      EXPECT_TRUE(read("out.d88") == (c.made ? *c.made : repeated));
    }
    // Nothing is held but the files and what the actions write, and the work is not the
    // patch's figures' but the files': no allocation an action or a listed file.
    const std::size_t files = size + c.patch.size() + (c.status == 0 ? repeated.size() : 0);
    EXPECT_LE(largest, 2 * files) << "largest allocation " << largest;
    // The largest patch has about 1.9 million actions and the bomb a million listed files, so one
    // allocation for each would exceed this bound more than a hundredfold or nearly so.
    EXPECT_LE(allocations, 10'000u) << "allocations";
  }
  // patch info shows the bomb's header at the same cost.
  clear();
  // Info has no D88 file to apply anything to, so it is measured on its own, with the same care
  // for the directory and the counters.
  write("game.bps", bombed);
  const fs::path previous = fs::current_path();
  fs::current_path(dir());
  tests::largest_allocation = 0;
  tests::allocations = 0;
  const CommandResult info = run_here({"patch", "info", "game.bps"});
  const std::size_t largest = tests::largest_allocation;
  const std::size_t allocations = tests::allocations;
  fs::current_path(previous);
  EXPECT_EQ(info.status, 0);
  // Read after the counters have been saved, as this parses the large patch again in the same
  // process.
  const bps::PatchInfo header = info_of(bombed);
  EXPECT_EQ(info.out, "game.bps: a BPS patch of " + grouped(bombed.size()) +
                          " bytes\nsource: 416,688 bytes with CRC-32 " + crc_of(kGame) +
                          "\ntarget: 416,688 bytes with CRC-32 " + crc_of(kEdited) +
                          "\nactions: " + grouped(header.actions_size) +
                          " bytes\nmetadata: " + grouped(bomb.size()) + " bytes\n");
  // The warning ends differently from apply's: without the manifest, info has no changes to list
  // and shows the sizes and CRC-32s alone.
  EXPECT_EQ(info.err,
            "talvenrode: warning: game.bps: its manifest is larger than any disk's (its " +
                grouped(bomb.size()) +
                " bytes are more than the 16,777,216 of any manifest) and is not read; "
                "only its header is shown\n");
  // Here the patch is the one file read, so the bound follows from its size alone.
  EXPECT_LE(largest, 2 * bombed.size());
  EXPECT_LE(allocations, 10'000u) << "allocations";
}

// ---- The command line ----------------------------------------------------------------------

TEST_F(PatchTest, UsageErrorsExitTwo) {
  // A usage error prints the usage of the subcommand concerned, or the general one when the
  // subcommand is missing or unknown. These three texts follow the message in each case.
  const std::string create =
      "Usage: talvenrode patch create <original.d88> [<modified.d88>] -o OUT [-C DIR] [--flat] "
      "[--grow] [--relocate] [--reserve TRACKS] [--add]\n";
  const std::string apply =
      "Usage: talvenrode patch apply <d88file> <patch.bps> [-o OUT] [--relocate] [--reserve "
      "TRACKS] [-n]\n";
  const std::string patch = "Usage: talvenrode patch <create|apply|rebase|info> ...\n";
  // None of the named files exist, so an error about the arguments must be found before any file
  // is opened. Otherwise the message would be about a missing file and the status 1.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"patch"}, "talvenrode: a subcommand is required\n" + patch},
      {{"patch", "make", "a.d88"}, "talvenrode: no such subcommand: make\n" + patch},
      {{"patch", "aplly", "a.d88", "p.bps"},
       "talvenrode: no such subcommand: aplly; did you mean: talvenrode patch apply a.d88 "
       "p.bps\n" +
           patch},
      {{"patch", "create", "a.d88", "-C", "work", "--reserve", "3", "-o", "p.bps"},
       "talvenrode: --reserve keeps tracks from the files --relocate and --add place, and "
       "neither is given\n" +
           create},
      {{"patch", "create", "a.d88", "b.d88", "--relocate", "-o", "p.bps"},
       "talvenrode: --relocate requires -C\n" + create},
      {{"patch", "create", "a.d88", "-o", "p.bps"},
       "talvenrode: modified.d88 or -C DIR is required\n" + create},
      {{"patch", "create", "a.d88", "b.d88", "-C", "work", "-o", "p.bps"},
       "talvenrode: give either modified.d88 or -C DIR, not both\n" + create},
      {{"patch", "create", "a.d88", "b.d88", "--grow", "-o", "p.bps"},
       "talvenrode: --grow requires -C\n" + create},
      {{"patch", "create", "a.d88", "b.d88"}, "talvenrode: -o is required\n" + create},
      {{"patch", "apply", "a.d88", "p.bps"},
       "talvenrode: -o is required, unless -n is given\n" + apply},
      {{"patch", "apply", "a.d88", "p.bps", "-o", "o.d88", "--reserve", "3"},
       "talvenrode: --reserve requires --relocate\n" + apply},
      {{"patch", "apply", "a.d88", "p.bps", "-o", "o.d88", "--relocate", "--reserve", "79"},
       "talvenrode: --reserve: 79 reaches past track 78, the last that files are placed on\n" +
           apply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = talvenrode(c.args);
    // Status 2 separates a wrong command line from a refusal or failure, which the other tests
    // expect as 1. A script can tell the two apart by it.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(c.err));
    // The directory starts empty and must stay so: even where -o names an output, a wrong command
    // line creates nothing.
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
}

}  // namespace
