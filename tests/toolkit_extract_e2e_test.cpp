// End-to-end tests of talvenrode extract: the real binary in a fresh directory, compared
// by its exact output bytes, its exit status and the tree of files it leaves. The classic
// extractor's tests are in extract_e2e_test.cpp.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"
#include "tests/toolkit_samples.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Tree;
using d88test::tree_of;

// The errno of creating a file where a directory stands: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
// Input images are built in memory and written by the fixture outside the work directory, so the
// trees compared hold just what the command left and what a case put there. In those trees a
// directory's name ends in "/" and has no bytes, a FIFO's ends in "|fifo", and a symbolic link's
// ends in "@" with its target as content. Tests with a table of cases clear the work directory
// before each run, so no case sees another's output. Expected messages are built with native() for
// paths and console_text() for the text as a whole, because both depend on the platform. This
// constant differs by platform for the same reason.
constexpr int kDirectoryInTheWay = EISDIR;
#endif

// ---- extract --------------------------------------------------------------------------

TEST_F(ToolkitTest, ExtractWritesWhatTheClassicCommandWrites) {
  // The sample's disks are images 0 and 2, so their directories are 000 and 002 and no 001
  // appears. File names come from the disk and the slot: slot 26 of disk 1 is FILE001A, as 26 is
  // 0x1A, and slot 5 of disk 2 is FILE1005.
  const Sample sample;
  write_input(sample.d88);
  // Each case pairs the options of the two commands that should give the same layout: none for
  // both, or --flat against -d.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> classic_options;
    Tree tree;  // of talvenrode's output directory
  } cases[] = {
      {{},
       {},
       {{"000/", {}},
        {"000/FILE0000", sample.f0000},
        {"000/FILE001A", sample.f001a},
        {"002/", {}},
        {"002/FILE1005", sample.f1005}}},
      {{"--flat"},
       {"-d"},
       {{"FILE0000", sample.f0000}, {"FILE001A", sample.f001a}, {"FILE1005", sample.f1005}}},
  };
  // The classic command gets a directory of its own outside work(); otherwise its files would show
  // up in the tree compared with c.tree.
  const fs::path classic = temp_.path() / "classic";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classic_options.empty() ? "image directories" : "flat");
    clear_work();
    // clear_work() does not reach this directory, so it is emptied here. Without that, files from
    // the first case would still be there when the flat case is compared.
    fs::remove_all(classic);
    fs::create_directory(classic);
    std::vector<std::string> classic_args{input()};
    classic_args.insert(classic_args.end(), c.classic_options.begin(), c.classic_options.end());
    // The classic output is the reference for the last comparison, so a failed run ends the test
    // instead of comparing against an incomplete tree.
    ASSERT_EQ(run_command(TALVENRODE_EXTRACT_PATH, classic_args, classic).status, 0);

    std::vector<std::string> args{"extract", input()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = run(args);
    // An image that is not a disk of the game is reported on the error stream but does not change
    // the exit status.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(skipped("image 1 \"OTHER\"",
                                               "the catalogue track cannot be read in full")));
    // The classic command gives the other image an empty directory; no file differs.
    expect_tree(tree_of(work()), c.tree);
    // files_of() leaves directories out, which is what lets the two trees be equal although only
    // one of them has an empty directory for image 1.
    expect_tree(d88test::files_of(tree_of(work())), d88test::files_of(tree_of(classic)));
  }
}

TEST_F(ToolkitTest, ExtractOfADamagedDiskExitsThreeAndNamesTheFiles) {
  const Mixed mixed;
  write_input(mixed.d88);
  // The output directory does not exist yet, so the run has to make it. The trailing slash must
  // not be doubled in the messages, which say out/000.
  const CommandResult result = run({"extract", input(), "-C", "out/"});
  // Status 3 stands for files read only in part or not at all, as opposed to 1, which the tests
  // below expect when an output cannot be made or an edit is kept.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text(
                "talvenrode: warning: " + native("out/000/FILE2001") +
                ": only 2,560 of 4,096 bytes could be read in whole sectors\n"
                "talvenrode: warning: " +
                native("out/000/FILE2002") +
                ": nothing of its 16 bytes could be read; no file is written\n" +
                skipped("image 1 \"A\\x1b[2J\\x07\\\"\\\\\"", "the label differs") +
                skipped("image 2 \"\\x83 X\\x82\"", "the catalogue track cannot be read in full")));
  // FILE2001 is present at its full 4,096 bytes with 2,560 of them read, while FILE2002, of which
  // nothing could be read, leaves no file.
  expect_tree(tree_of(work()), {{"out/", {}},
                                {"out/000/", {}},
                                {"out/000/FILE2000", mixed.intact},
                                {"out/000/FILE2001", cut_short(mixed.partly, 2560)}});
}

TEST_F(ToolkitTest, ExtractErrorsExitOneAndTheRestIsWritten) {
  const Sample sample;
  // The notice for image 1 is part of the expected text wherever the run gets as far as that
  // image.
  const std::string other =
      skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full");
  struct Case {
    const char* what;
    std::function<void()> prepare;  // in an empty work directory, the input written
    std::vector<std::string> args;
    std::string err;
    Tree tree;
    // Zero sets no limit: the cases that leave it so and write FILE1005 expect its 5,120 bytes in
    // full.
    std::uint64_t file_size_limit = 0;
  };
  // Messages come in image order, so a failure in 000 stands before the notice for image 1 and one
  // in 002 after it. A missing output directory stops the run before any image, hence no notice in
  // that case. The case that reads FILE001A from the work directory spells its path with a "." in
  // it, so the input has to be recognised as the same file although the two paths differ as text.
  std::vector<Case> cases = {
      {"a directory where a file goes",
       [this] { fs::create_directories(work() / "000" / "FILE001A"); },
       {"extract", input()},
       "talvenrode: cannot create " + native("000/FILE001A") + ": " +
           std::string(std::strerror(kDirectoryInTheWay)) + "\n" + other,
       {{"000/", {}},
        {"000/FILE0000", sample.f0000},
        {"000/FILE001A/", {}},
        {"002/", {}},
        {"002/FILE1005", sample.f1005}}},
      {"a file where an image directory goes",
       [this] { d88test::write_file(work() / "000", Bytes(3, 0)); },
       {"extract", input()},
       "talvenrode: cannot create directory 000: " + std::string(std::strerror(EEXIST)) + "\n" +
           other,
       {{"000", Bytes(3, 0)}, {"002/", {}}, {"002/FILE1005", sample.f1005}}},
      {"a file where the output directory goes",
       [this] { d88test::write_file(work() / "out", Bytes(3, 0)); },
       {"extract", input(), "-C", "out/sub"},
       "talvenrode: cannot create directory " + native("out/sub") + ": " +
           std::string(std::strerror(ENOTDIR)) + "\n",
       {{"out", Bytes(3, 0)}}},
      {"the input where an output goes",
       [this, &sample] { d88test::write_file(work() / "FILE001A", sample.d88); },
       {"extract", (work() / "." / "FILE001A").u8string(), "--flat"},
       "talvenrode: will not overwrite FILE001A: it is the D88 file being read\n" +
           skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full",
                   (work() / "." / "FILE001A").u8string()),
       {{"FILE0000", sample.f0000}, {"FILE001A", sample.d88}, {"FILE1005", sample.f1005}}},
  };
#if !defined(_WIN32)
  // Windows has no FIFOs or device nodes, and no file-size limit.
  const std::string full = "/dev/full";
  // The FIFO must be refused without being opened for writing, and must still be a FIFO
  // afterwards. The other files of the same image are written all the same.
  cases.push_back({"a FIFO where a file goes",
                   [this] {
                     fs::create_directory(work() / "000");
                     mkfifo((work() / "000" / "FILE0000").c_str(), 0600);
                   },
                   {"extract", input()},
                   "talvenrode: will not overwrite 000/FILE0000: it is a FIFO, not a regular "
                   "file\n" +
                       other,
                   {{"000/", {}},
                    {"000/FILE0000|fifo", {}},
                    {"000/FILE001A", sample.f001a},
                    {"002/", {}},
                    {"002/FILE1005", sample.f1005}}});
  // The refusal names a character device, so the check looks through the link to its target. The
  // tree shows the link still in place with the same target, not replaced by a regular file.
  cases.push_back({"a link to a device where a file goes",
                   [this, &full] {
                     fs::create_directory(work() / "000");
                     fs::create_symlink(full, work() / "000" / "FILE0000");
                   },
                   {"extract", input()},
                   "talvenrode: will not overwrite " + native("000/FILE0000") +
                       ": it is a character device, not a regular file\n" + other,
                   {{"000/", {}},
                    {"000/FILE0000@", Bytes(full.begin(), full.end())},
                    {"000/FILE001A", sample.f001a},
                    {"002/", {}},
                    {"002/FILE1005", sample.f1005}}});
  // With a limit of 4,096 bytes, FILE0000 (300 bytes) and FILE001A (0x123, or 291) fit, but
  // FILE1005 does not. The tree has 002/ without the file, so a write that fails midway must leave
  // no partial output. Having nothing to prepare, the case passes a null function.
  cases.push_back(
      {"a file larger than the file-size limit",
       nullptr,
       {"extract", input()},
       other + "talvenrode: cannot write 002/FILE1005: " + std::string(std::strerror(EFBIG)) + "\n",
       {{"000/", {}}, {"000/FILE0000", sample.f0000}, {"000/FILE001A", sample.f001a}, {"002/", {}}},
       4096});  // FILE1005 has 5,120 bytes
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: prepare() puts its obstacles into an empty directory, and they must be
    // there before the command runs.
    clear_work();
    write_input(sample.d88);
    // An empty std::function throws when it is called, so the case without preparation has to be
    // skipped here.
    if (c.prepare) c.prepare();
    RunOptions how;
    how.file_size_limit = c.file_size_limit;
    how.timeout_seconds = 60;  // opened for writing, a FIFO would wait for a reader
    const CommandResult result = run(c.args, how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    expect_tree(tree_of(work()), c.tree);
  }
}

TEST_F(ToolkitTest, ExtractWritesOnlyTheFilesNamed) {
  const Bytes one = d88test::pattern(300, 1);
  const Bytes again = d88test::pattern(200, 3);
  const Bytes partly = d88test::pattern(0x1000, 2);  // 2560 of its bytes lie before a missing R4
  ImageBuilder first =
      GameDiskBuilder().name("ONE").file(0, 0, 0, one).file(1, 20, 2, partly).image();
  // Index 3 is the fourth record, R4. It is taken out of the builder before build() is called, so
  // the image is laid out without it.
  auto& track = first.track_at(20).records();
  track.erase(track.begin() + 3);
  // Neither game disk sets a disk number, so images 0 and 2 are both disk 1 and both have a
  // FILE0000. That is what makes a bare name ambiguous and a flat extraction a conflict.
  write_input(d88test::concat({first.build(), ImageBuilder().name("OTHER").build(),
                               GameDiskBuilder().name("ONE AGAIN").file(0, 0, 0, again).build()}));
  const std::string refused = "talvenrode: cannot extract " + native(input()) + " with --flat: ";
  const struct {
    // The arguments after "-C out", which may include --flat as well as file names.
    std::vector<std::string> names;
    int status;
    std::string err;
    // An empty tree means that out/ must not even have been created. The repeated name in the
    // third case differs in letter case, yet gives one file and one warning.
    Tree tree;  // of out/
  } cases[] = {
    // A name picks the file of every disk that has it, a path that of one image; the
    // damaged file not asked for, and the image that is no disk of the game, say nothing.
    {{"FILE0000"},
     0,
     "",
     {{"000/", {}}, {"000/FILE0000", one}, {"002/", {}}, {"002/FILE0000", again}}},
    {{"002/FILE0000"}, 0, "", {{"002/", {}}, {"002/FILE0000", again}}},
    {{"000/file0001", "000/FILE0001"},
     3,
     "talvenrode: warning: " + native("out/000/FILE0001") +
         ": only 2,560 of 4,096 bytes could be read in whole sectors\n",
     {{"000/", {}}, {"000/FILE0001", cut_short(partly, 2560)}}},
#if defined(_WIN32)
    {{"000\\FILE0000"}, 0, "", {{"000/", {}}, {"000/FILE0000", one}}},
#endif
    // Names that no used slot has: nothing at all is written.
    {{"FILE0000", "FILE0099", "001/FILE0000"},
     1,
     "talvenrode: FILE0099: no used slot of " + native(input()) +
         " has this name\n"
         "talvenrode: " +
         native("001/FILE0000") + ": no used slot of " + native(input()) + " has this name\n",
     {}},
    // In one directory only the files asked for can meet.
    {{"--flat", "FILE0000"},
     1,
     refused + "image 0 \"ONE\" and image 2 \"ONE AGAIN\" are both disk 1, whose files have the "
               "same names; without --flat each image's files have a directory of their own\n",
     {}},
    {{"--flat", "002/FILE0000", "FILE0001"},
     1,
     refused + "image 0 \"ONE\" and image 2 \"ONE AGAIN\" are both disk 1, whose files have the "
               "same names; without --flat each image's files have a directory of their own\n",
     {}},
    {{"--flat", "002/FILE0000"}, 0, "", {{"FILE0000", again}}},
  };
  // The flat refusals depend on which images take part, not on whether two chosen names are equal:
  // 002/FILE0000 with FILE0001 draws on images 2 and 0 and is refused, although those names
  // differ. With 002/FILE0000 alone only image 2 takes part, and the run succeeds.
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& name : c.names) shown += " " + name;
    SCOPED_TRACE(shown);
    clear_work();
    std::vector<std::string> args{"extract", input(), "-C", "out"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    // A missing directory and an empty one are different results, so this case asks for absence
    // instead of comparing an empty tree.
    if (c.tree.empty()) {
      EXPECT_FALSE(fs::exists(work() / "out")) << d88test::describe(tree_of(work()));
    } else {
      expect_tree(tree_of(work() / "out"), c.tree);
    }
  }
}

TEST_F(ToolkitTest, AnEditIsKeptUnlessOverwriteIsGiven) {
  const Sample sample;
  write_input(sample.d88);
  const Bytes& disks = sample.f001a;
  const Bytes shorter(disks.begin(), disks.end() - 1);  // the disk's bytes but the last
  Bytes longer = disks;
  longer.push_back(0);
  // The same length as the disk's file, so the difference can be found only by comparing contents,
  // not sizes.
  const Bytes other_bytes(disks.size(), 0x55);
  const std::string other =
      skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full");
  const std::string differs = "talvenrode: warning: " + native("000/FILE001A") +
                              " differs from the disk's; kept (--overwrite replaces it)\n";
  const std::string kept_note =
      "talvenrode: 2 files extracted, 1 kept where they differ from the disk's\n";
  const std::string exists = "talvenrode: warning: " + native("000/FILE001A") +
                             ": it exists already, and is kept as it is\n";
  const struct {
    const char* what;
    const char* option;
    // A reference to one of the buffers above, which therefore have to outlive the table.
    const Bytes& there;  // what 000/FILE001A holds before
    int status;
    std::string err;
    // Whether the file must be left untouched, judged by its time and not only its bytes.
    // Identical bytes without an option are left alone silently with status 0, whereas --overwrite
    // writes them again, which only the time can show.
    bool kept;
  } cases[] = {
      {"other bytes", "", other_bytes, 1, differs + other + kept_note, true},
      {"shorter", "", shorter, 1, differs + other + kept_note, true},
      {"longer", "", longer, 1, differs + other + kept_note, true},
      {"the same bytes", "", disks, 0, other, true},
      {"other bytes", "--overwrite", other_bytes, 0, other, false},
      {"the same bytes", "--overwrite", disks, 0, other, false},
      {"other bytes", "-k", other_bytes, 0, exists + other, true},
      {"other bytes", "--keep-old-files", other_bytes, 0, exists + other, true},
  };
  // Long ago, so that a file written again has a later time.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " over " + c.what);
    clear_work();
    const fs::path there = work() / "000" / "FILE001A";
    ASSERT_TRUE(fs::create_directories(work() / "000"));
    ASSERT_TRUE(d88test::write_file(there, c.there));
    // Set after the write, which would otherwise put the current time on the file.
    fs::last_write_time(there, long_ago);
    const auto set = fs::last_write_time(there);  // as the file system keeps it
    std::vector<std::string> args{"extract", input()};
    // No option must mean no argument at all; an empty string would reach the command as an
    // argument of its own.
    if (*c.option != '\0') args.push_back(c.option);
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    // Compares in both directions: a kept file must have the old time, and a replaced one must
    // not.
    EXPECT_EQ(fs::last_write_time(there) == set, c.kept);
    expect_tree(tree_of(work()), {{"000/", {}},
                                  {"000/FILE0000", sample.f0000},
                                  {"000/FILE001A", c.kept ? c.there : disks},
                                  {"002/", {}},
                                  {"002/FILE1005", sample.f1005}});
  }
}

TEST_F(ToolkitTest, AnEditKeptOnADamagedDiskStillExitsOne) {
  const Mixed mixed;
  write_input(mixed.d88);
  ASSERT_TRUE(fs::create_directories(work() / "000"));
  const Bytes edited(3, 0x33);
  ASSERT_TRUE(d88test::write_file(work() / "000" / "FILE2000", edited));
  // Naming two files keeps the damaged FILE2002 and the images that are not game disks out of the
  // messages. One file gives the kept-edit result and the other a partial read.
  const CommandResult result = run({"extract", input(), "000/FILE2000", "000/FILE2001"});
  // The partial read alone would give 3, so this shows that a kept edit takes precedence. The
  // closing note still counts the partly read file as extracted.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, console_text("talvenrode: warning: " + native("000/FILE2000") +
                                     " differs from the disk's; kept (--overwrite replaces it)\n"
                                     "talvenrode: warning: " +
                                     native("000/FILE2001") +
                                     ": only 2,560 of 4,096 bytes could be read in whole sectors\n"
                                     "talvenrode: 1 file extracted, 1 kept where they differ from "
                                     "the disk's\n"));
  expect_tree(
      tree_of(work()),
      {{"000/", {}}, {"000/FILE2000", edited}, {"000/FILE2001", cut_short(mixed.partly, 2560)}});
}

TEST_F(ToolkitTest, FlatExtractOfTwoDisksOfOneNumberIsRefused) {
  // The images are disks 1, 2, 1 and 2 in turn, which makes two separate conflicts. The two disks
  // numbered 2 are given no files, yet their pair is reported as well.
  write_input(
      d88test::concat({GameDiskBuilder().name("ONE").file(0, 0, 0, Bytes(4, 1)).build(),
                       GameDiskBuilder().name("TWO").disk_number(2).build(),
                       GameDiskBuilder().name("ONE AGAIN").file(1, 0, 0, Bytes(4, 2)).build(),
                       GameDiskBuilder().name("TWO AGAIN").disk_number(2).build()}));
  const std::string refused = "talvenrode: cannot extract " + native(input()) + " with --flat: ";
  const CommandResult result = run({"extract", input(), "--flat", "-C", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err,
      console_text(refused +
                   "image 0 \"ONE\" and image 2 \"ONE AGAIN\" are both disk 1, whose files "
                   "have the same names; without --flat each image's files have a directory of "
                   "their own\n" +
                   refused +
                   "image 1 \"TWO\" and image 3 \"TWO AGAIN\" are both disk 2, whose files "
                   "have the same names; without --flat each image's files have a directory of "
                   "their own\n"));
  // The refusal comes before anything is created, so even the directory given to -C is absent.
  expect_tree(tree_of(work()), {});
  // Each in a directory of its own, they do not meet.
  EXPECT_EQ(run({"extract", input(), "-C", "out"}).status, 0);
}

}  // namespace
