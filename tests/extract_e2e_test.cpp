// End-to-end tests: the real talvenrode-extract binary in a fresh directory, compared
// by its exact output bytes, its exit status and the tree of files it leaves.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/command_test.h"
#include "tests/expect_tree.h"
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;

// "ファイルをオープンできません.\n" in Shift_JIS
const std::string kOpenFailed =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1.\n";

// "<n> 枚めのディスクはTALVENRODEのディスクではないようです.\n" in Shift_JIS
std::string not_a_game_disk(int position) {
  // Positions count from 1 while image directories count from 000, so the complaint about the
  // image in directory 001 says 2.
  return std::to_string(position) +
         " \x96\x87\x82\xdf\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcd"
         "TALVENRODE"
         "\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82"
         "\xa4\x82\xc5\x82\xb7.\n";
}

// The errno of creating a file where a directory stands: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
// Goes through strerror into the message expected when a directory has the name of an output file.
constexpr int kDirectoryInTheWay = EISDIR;
#endif

using d88test::describe;
using d88test::Tree;
using d88test::tree_of;

class ExtractTest : public CommandTest {
 protected:
  ExtractTest() : CommandTest(TALVENRODE_EXTRACT_PATH) {}

  /// Runs on the input file with `extra` arguments after its path.
  CommandResult extract(const std::vector<std::string>& extra = {}) {
    // The input path has to come first, because the program takes its first argument as the file
    // to open, whatever it looks like.
    std::vector<std::string> args{input()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }
};

// ---- Command line ---------------------------------------------------------------------

TEST_F(ExtractTest, NoArgumentsPrintsUsage) {
  const CommandResult result = run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text(std::string("Usage: ") + TALVENRODE_EXTRACT_PATH + " [d88file] [-d]\n"));
  // The work directory must still be empty: a run that only prints its usage creates nothing.
  expect_tree(tree_of(work()), {});
}

TEST_F(ExtractTest, UnopenableFileIsReported) {
  // The input is a good disk, so the case with "-d" in front fails because of the order of its
  // arguments and not because of the file.
  write_input(GameDiskBuilder().file(0, 0, 0, Bytes(16, 1)).build());
  // In the second case "-d" is itself taken for the name of the D88 file, and no such file exists.
  std::vector<std::vector<std::string>> cases = {{"missing.d88"}, {"-d", input()}};
  // Nothing that cannot be read at any offset passes for a D88 file.
  for (const UnreadableInput& unreadable : unreadable_inputs(temp_.path())) {
    cases.push_back({unreadable.path});
  }
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(kOpenFailed));
    // The message is 14 Shift_JIS characters of two bytes and a full stop, 29 bytes in all, before
    // the line end. In UTF-8 the same characters would take three bytes each.
    EXPECT_EQ(result.err.size(), 29 + std::strlen(kLineEnd));
    expect_tree(tree_of(work()), {});
  }
}

TEST_F(ExtractTest, FileShorterThanAHeaderHasNoImages) {
  // One byte less than the 688 bytes of a D88 header. Such a file opens and counts as holding no
  // images, so the run succeeds in silence.
  write_input(Bytes(687, 0));
  const CommandResult result = extract();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  expect_tree(tree_of(work()), {});
}

// ---- Two disks of the game and one other image ----------------------------------------

struct Sample {
  // Filled in by the constructor's body, which runs after the payloads below have their values.
  Bytes d88;
  Bytes f0000 = d88test::pattern(300, 1);
  Bytes f001a = d88test::pattern(0x123, 2);
  Bytes f01ff = d88test::pattern(10, 3);
  Bytes f1005 = d88test::pattern(0x1400, 4);
  Bytes f1006 = d88test::pattern(0x200, 5);

  Sample() {
    // Arguments are slot, track, start in 256-byte units, and contents. Slot 26 becomes FILE001A
    // because names carry the slot in hexadecimal, and slot 511, or 0x1FF, becomes FILE01FF.
    GameDiskBuilder one;
    one.name("DISK ONE")
        .disk_number(1)
        .file(0, 0, 0, f0000)
        .file(26, 12, 0x1A, f001a)
        .file(511, 3, 2, f01ff);
    GameDiskBuilder two;
    two.name("DISK TWO").disk_number(2).file(5, 40, 0, f1005).file(6, 1, 0x13, f1006);
    // The foreign image stands between the two disks, so the tests also see that the third image
    // keeps its own number, 002, after one that yields no files.
    d88 =
        d88test::concat({one.build(), d88test::ImageBuilder().name("OTHER").build(), two.build()});
  }
};

// TR is decimal, while OFS and SIZE are hexadecimal bytes: unit 0x1A gives OFS=1a00, and 300 bytes
// give SIZE:012c.
const char kSampleSlotsOne[] =
    "FILE0000 TR=00 OFS=0000 SIZE:012c\n"
    "FILE001A TR=12 OFS=1a00 SIZE:0123\n"
    "FILE01FF TR=03 OFS=0200 SIZE:000a\n";
// The digit after FILE is the disk number less one, so disk 2 has FILE1005 where disk 1 would have
// FILE0005.
const char kSampleSlotsTwo[] =
    "FILE1005 TR=40 OFS=0000 SIZE:1400\n"
    "FILE1006 TR=01 OFS=1300 SIZE:0200\n";

TEST_F(ExtractTest, DirectoryModeGivesEachImageItsDirectory) {
  const Sample sample;
  write_input(sample.d88);
  // Anything but exactly "-d" in second place leaves directory mode on.
  const std::vector<std::vector<std::string>> cases = {{}, {"-D"}, {"d"}, {"-dd"}, {"x", "-d"}};
  // The last case has "-d" in third place, where it has no effect.
  for (const auto& extra : cases) {
    SCOPED_TRACE(extra.empty() ? "no option" : extra[0]);
    // Start from an empty directory, or files left by the previous case could hide one that this
    // case failed to write.
    fs::remove_all(work());
    fs::create_directory(work());
    const CommandResult result = extract(extra);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              console_text(std::string("\n[DISK ONE] -> 000\n") + kSampleSlotsOne +
                           "\n[OTHER] -> 001\n" + "\n[DISK TWO] -> 002\n" + kSampleSlotsTwo));
    EXPECT_EQ(result.err, console_text(not_a_game_disk(2)));
    // Names ending in a slash are directories. The foreign image gets its directory 001 too, and
    // it stays empty.
    expect_tree(tree_of(work()), {{"000/", {}},
                                  {"000/FILE0000", sample.f0000},
                                  {"000/FILE001A", sample.f001a},
                                  {"000/FILE01FF", sample.f01ff},
                                  {"001/", {}},
                                  {"002/", {}},
                                  {"002/FILE1005", sample.f1005},
                                  {"002/FILE1006", sample.f1006}});
  }
}

TEST_F(ExtractTest, FlatModeWritesEverythingIntoTheWorkingDirectory) {
  const Sample sample;
  write_input(sample.d88);
  // The argument after "-d" shows that further ones are passed over.
  const CommandResult result = extract({"-d", "ignored"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text(std::string("\n[DISK ONE]\n") + kSampleSlotsOne +
                                     "\n[OTHER]\n" + "\n[DISK TWO]\n" + kSampleSlotsTwo));
  EXPECT_EQ(result.err, console_text(not_a_game_disk(2)));
  // Both disks share one directory here, and the disk digit in the names keeps their files apart.
  expect_tree(tree_of(work()), {{"FILE0000", sample.f0000},
                                {"FILE001A", sample.f001a},
                                {"FILE01FF", sample.f01ff},
                                {"FILE1005", sample.f1005},
                                {"FILE1006", sample.f1006}});
}

TEST_F(ExtractTest, ComplaintsKeepTheirPlaceAmongTheProgressLines) {
  const Sample sample;
  write_input(sample.d88);
  // With both streams in one, the order of lines can be checked: the complaint must follow the
  // heading of its own image and precede the next heading. Captured apart, the streams could not
  // show this.
  const CommandResult result = run({input()}, ErrorStream::kIntoOutput);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text(std::string("\n[DISK ONE] -> 000\n") + kSampleSlotsOne +
                                     "\n[OTHER] -> 001\n" + not_a_game_disk(2) +
                                     "\n[DISK TWO] -> 002\n" + kSampleSlotsTwo));
}

TEST_F(ExtractTest, ExistingDirectoryIsReusedAndFilesOverwritten) {
  const Sample sample;
  write_input(sample.d88);
  fs::create_directory(work() / "000");
  // The old file is longer than the 300 bytes that replace it, so writing over it without cutting
  // it off would leave a tail of 0xAA for the comparison to find.
  ASSERT_TRUE(d88test::write_file((work() / "000" / "FILE0000").string(), Bytes(5000, 0xAA)));
  const CommandResult result = extract();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(d88test::read_file((work() / "000" / "FILE0000").string()), sample.f0000);
}

TEST_F(ExtractTest, WrongLabelMakesAnImageNotAGameDisk) {
  // The label decides. A holds a file but has another label, so it gets its heading and a
  // complaint and no slot lines; B keeps the label, is built with tracks(0), and still has its
  // file listed from track 79.
  write_input(d88test::concat(
      {GameDiskBuilder().name("A").label("TALVENRODE DISC").file(0, 0, 0, Bytes(4, 1)).build(),
       GameDiskBuilder().name("B").tracks(0).file(0, 79, 0, Bytes(4, 1)).build()}));
  const CommandResult result = extract();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            console_text("\n[A] -> 000\n\n[B] -> 001\nFILE0000 TR=79 OFS=0000 SIZE:0004\n"));
  EXPECT_EQ(result.err, console_text(not_a_game_disk(1)));
}

TEST_F(ExtractTest, NameCarriesTheWholeDiskNumber) {
  // Both parts of the name at their largest: 255 less one is 254 in decimal, and slot 511 is 1FF
  // in hexadecimal, which gives FILE2541FF.
  write_input(GameDiskBuilder().name("LAST").disk_number(255).file(511, 0, 0, Bytes(3, 7)).build());
  const CommandResult result = extract({"-d"});
  EXPECT_EQ(result.out, console_text("\n[LAST]\nFILE2541FF TR=00 OFS=0000 SIZE:0003\n"));
  expect_tree(tree_of(work()), {{"FILE2541FF", Bytes(3, 7)}});
}

// ---- Damaged disks --------------------------------------------------------------------

TEST_F(ExtractTest, DamagedDiskYieldsWhatCanBeRead) {
  GameDiskBuilder disk;
  // As slot 0 it is extracted before the damaged files, so bytes left over from it would show up
  // where those files should hold zeros.
  const Bytes whole = d88test::pattern(0x2800, 9);  // fills the window with data first
  const Bytes partly = d88test::pattern(0x1000, 10);
  const Bytes cut_short = d88test::pattern(0x0800, 11);
  disk.file(0, 10, 0, whole)
      .file(1, 20, 2, partly)           // track 20 lacks R4: 2560 of 4096 bytes readable
      .file(2, 30, 8, Bytes(16, 0x77))  // track 30 lacks R2: nothing of the file readable
      .entry(3, 200, 0, 16)             // no such track
      .entry(4, 90, 0, 16)              // absent track
      .file(5, 50, 0, Bytes(16, 0x66))  // first sector shorter than a chunk
      .file(6, 60, 0, cut_short);       // R2 of track 60 holds only 100 bytes
  d88test::ImageBuilder image = disk.image();
  auto& t20 = image.track_at(20).records();
  // Index 3 is the fourth record, sector R4; the records of a built track stand in sector order.
  t20.erase(t20.begin() + 3);
  auto& t30 = image.track_at(30).records();
  // The file starts 2048 bytes into the track, beyond the missing R2, and still none of it counts
  // as read: the warning below says 0 of 16.
  t30.erase(t30.begin() + 1);
  image.track_at(50).records()[0].data.resize(10);
  image.track_at(60).records()[1].data.resize(100);
  write_input(image.build());

  const CommandResult result = extract({"-d"});
  // Damage brings warnings but does not fail the run.
  EXPECT_EQ(result.status, 0);
  // All seven slots are listed, including those for which no file is written. A track above 99
  // simply takes a third digit.
  EXPECT_EQ(result.out, console_text("\n[TALVENRODE]\n"
                                     "FILE0000 TR=10 OFS=0000 SIZE:2800\n"
                                     "FILE0001 TR=20 OFS=0200 SIZE:1000\n"
                                     "FILE0002 TR=30 OFS=0800 SIZE:0010\n"
                                     "FILE0003 TR=200 OFS=0000 SIZE:0010\n"
                                     "FILE0004 TR=90 OFS=0000 SIZE:0010\n"
                                     "FILE0005 TR=50 OFS=0000 SIZE:0010\n"
                                     "FILE0006 TR=60 OFS=0000 SIZE:0800\n"));
  // Only files that come out incomplete are warned about. Slots 3, 4 and 5 give neither a warning
  // nor a file.
  EXPECT_EQ(result.err,
            console_text("talvenrode-extract: warning: FILE0001: only 2560 of 4096 bytes could be "
                         "read in whole sectors\n"
                         "talvenrode-extract: warning: FILE0002: only 0 of 16 bytes could be read "
                         "in whole sectors\n"
                         "talvenrode-extract: warning: FILE0006: only 1024 of 2048 bytes could be "
                         "read in whole sectors\n"));
  // The file starts 512 bytes into the track, and R1 to R3 end at byte 3072, which leaves 3072 -
  // 512 = 2560 bytes. The rest is zeros up to the full size in the catalogue.
  Bytes expected_partly(partly.begin(), partly.begin() + 2560);
  expected_partly.resize(partly.size(), 0);
  // The short sector's 100 bytes arrive, though the sector does not count as read.
  Bytes expected_short(cut_short.begin(), cut_short.begin() + 1024 + 100);
  expected_short.resize(cut_short.size(), 0);
  // FILE0002 exists at its full size though nothing of it could be read, whereas slots 3 to 5
  // leave no file at all.
  expect_tree(tree_of(work()), {{"FILE0000", whole},
                                {"FILE0001", expected_partly},
                                {"FILE0002", Bytes(16, 0)},
                                {"FILE0006", expected_short}});
}

// ---- Output that cannot be written ----------------------------------------------------

/// Three files on one disk; the tests put something in the way of one of them.
struct ThreeFiles {
  Bytes f0 = d88test::pattern(700, 1);
  Bytes f1 = Bytes(9, 1);
  Bytes f2 = d88test::pattern(70, 3);
  // Has to come after the three payloads, since members are initialised in the order they are
  // declared. The files lie side by side: 700 bytes take units 0 to 2, and the next two start at
  // units 3 and 4.
  Bytes d88 = GameDiskBuilder().file(0, 0, 0, f0).file(1, 0, 3, f1).file(2, 0, 4, f2).build();
};

// A slot's line is expected even when its file cannot be written, so tests with an obstacle use
// these same lines.
const char kThreeFilesLines[] =
    "\n[TALVENRODE] -> 000\n"
    "FILE0000 TR=00 OFS=0000 SIZE:02bc\n"
    "FILE0001 TR=00 OFS=0300 SIZE:0009\n"
    "FILE0002 TR=00 OFS=0400 SIZE:0046\n";

TEST_F(ExtractTest, OutputFileThatCannotBeWrittenIsRemoved) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no file-size limit, nor any other file that opens for writing "
                  "and then refuses the bytes, short of a full disk";
#else
  const ThreeFiles files;
  write_input(files.d88);
  RunOptions limited;
  // The other two files, of 9 and 70 bytes, stay below the limit, so just one output fails.
  limited.file_size_limit = 512;  // FILE0000 has 700 bytes
  const CommandResult result = run({input()}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, console_text(kThreeFilesLines));
  // Passing the limit also raises SIGXFSZ, which by default ends a process. The message with EFBIG
  // and the files that follow show that the run survived it.
  EXPECT_EQ(result.err, console_text(std::string("talvenrode-extract: cannot write "
                                                 "000/FILE0000: ") +
                                     std::strerror(EFBIG) + "\n"));
  // FILE0000 must be gone altogether, not left behind with its first 512 bytes.
  expect_tree(tree_of(work()),
              {{"000/", {}}, {"000/FILE0001", files.f1}, {"000/FILE0002", files.f2}});
#endif
}

/// Two disks of one file each; the tests put something in the way of the first one's
/// directory.
struct TwoDisks {
  Bytes f0 = Bytes(8, 1);
  Bytes f1 = d88test::pattern(40, 2);
  Bytes d88 =
      d88test::concat({GameDiskBuilder().name("ONE").file(0, 0, 0, f0).build(),
                       GameDiskBuilder().name("TWO").disk_number(2).file(0, 0, 0, f1).build()});
};

// The second disk has number 2, hence FILE1000 in directory 001. Its 40 bytes are SIZE:0028.
const char kTwoDisksLines[] =
    "\n[ONE] -> 000\nFILE0000 TR=00 OFS=0000 SIZE:0008\n"
    "\n[TWO] -> 001\nFILE1000 TR=00 OFS=0000 SIZE:0028\n";

#if !defined(_WIN32)
// Binding creates the socket's name in the file system, and closing the descriptor does not remove
// it, so the obstacle is still there when the program runs.
bool make_socket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has to fit in sun_path, which is short, or the socket would be bound under a cut-off
  // name. The zeroed structure supplies the final null.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}
#endif

// Whatever stands where an output goes is left as it is, the run goes on with the other
// outputs, and the complaint names it.
TEST_F(ExtractTest, SomethingInTheWayOfAnOutputIsReportedAndLeftAlone) {
  const ThreeFiles three;
  const TwoDisks two;
  const std::string full = "/dev/full";
  // On Windows the rows that call this are left out, and the attribute keeps the compiler from
  // warning about it there.
  [[maybe_unused]] const auto not_regular = [](const char* what) {
    return std::string("talvenrode-extract: cannot create 000/FILE0001: it is ") + what +
           ", not a regular file\n";
  };
  const auto cannot_make_directory = [](int error) {
    return std::string("talvenrode-extract: cannot create directory 000: ") + std::strerror(error) +
           "\n";
  };
  // What remains when FILE0001 is blocked. Each row adds its obstacle in the notation of the tree:
  // a slash ends a directory, "@" a link whose bytes are its target, and "|fifo" or "|socket" a
  // special file.
  const Tree three_left = {{"000/", {}}, {"000/FILE0000", three.f0}, {"000/FILE0002", three.f2}};
  // The tree is taken by value, so a row adds to its own copy and leaves the common one as it was.
  const auto with = [](Tree tree, const std::string& path, const Bytes& bytes) {
    tree[path] = bytes;
    return tree;
  };
  const struct {
    const char* what;
    // A reference to the disks built above, which outlive the table.
    const Bytes& d88;
    const char* path;  // below the work directory
    // Puts the obstacle at the given path and returns whether that worked.
    std::function<bool(const fs::path&)> make;
    const char* out;
    std::string err;
    Tree left;
  } cases[] = {
    {"a directory where a file goes", three.d88, "000/FILE0001",
     [](const fs::path& p) { return fs::create_directories(p); }, kThreeFilesLines,
     std::string("talvenrode-extract: cannot create 000/FILE0001: ") +
         std::strerror(kDirectoryInTheWay) + "\n",
     with(three_left, "000/FILE0001/", {})},
    {"a file where an image directory goes",
     two.d88,
     "000",
     [](const fs::path& p) { return d88test::write_file(p, Bytes(3, 0)); },
     kTwoDisksLines,
     cannot_make_directory(EEXIST),
     {{"000", Bytes(3, 0)}, {"001/", {}}, {"001/FILE1000", two.f1}}},
  // Windows has no FIFOs, sockets or device nodes, and the mingw-w64 runtime makes no links.
#if !defined(_WIN32)
    {"a FIFO", three.d88, "000/FILE0001",
     [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, kThreeFilesLines,
     not_regular("a FIFO"), with(three_left, "000/FILE0001|fifo", {})},
    {"a link to a device", three.d88, "000/FILE0001",
     [&full](const fs::path& p) {
       // This overload throws when it fails, so reaching the next line means that the link exists.
       fs::create_symlink(full, p);
       return true;
     },
     kThreeFilesLines, not_regular("a character device"),
     with(three_left, "000/FILE0001@", Bytes(full.begin(), full.end()))},
    {"a socket", three.d88, "000/FILE0001", make_socket, kThreeFilesLines, not_regular("a socket"),
     with(three_left, "000/FILE0001|socket", {})},
    {"a loop of links where an image directory goes",
     two.d88,
     "000",
     [](const fs::path& p) {
       // A relative target is resolved from the directory of the link, so this link points at
       // itself and following it ends in ELOOP.
       fs::create_directory_symlink("000", p);
       return true;
     },
     kTwoDisksLines,
     cannot_make_directory(ELOOP),
     {{"000@", {'0', '0', '0'}}, {"001/", {}}, {"001/FILE1000", two.f1}}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work());
    // Makes only what lies above the obstacle: directory 000 for a blocked file, and just the work
    // directory when 000 itself is blocked.
    fs::create_directories((work() / c.path).parent_path());
    write_input(c.d88);
    ASSERT_TRUE(c.make(work() / c.path));
    RunOptions how;
    how.timeout_seconds = 60;  // opened for writing, a FIFO would wait for a reader
    const CommandResult result = run({input()}, how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, console_text(c.out));
    EXPECT_EQ(result.err, console_text(c.err));
    // The obstacle must be unchanged and the other outputs complete, so one failure neither stops
    // the run nor damages what was there.
    expect_tree(tree_of(work()), c.left);
  }
}

TEST_F(ExtractTest, ImageDirectoryThatCannotBeMadeIsListedButNotWritten) {
  const Bytes f = d88test::pattern(40, 1);
  write_input(
      d88test::concat({GameDiskBuilder().name("ONE").file(0, 0, 0, Bytes(8, 1)).build(),
                       GameDiskBuilder().name("TWO").disk_number(2).file(0, 0, 0, f).build()}));
  ASSERT_TRUE(d88test::write_file((work() / "000").string(), Bytes(3, 0)));

  // Merged streams show where the complaint belongs: after the heading of the image and before its
  // slot lines, which are still printed.
  const CommandResult result = run({input()}, ErrorStream::kIntoOutput);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, console_text(std::string("\n[ONE] -> 000\n") +
                                     "talvenrode-extract: cannot create directory 000: " +
                                     std::strerror(EEXIST) +
                                     "\n"
                                     "FILE0000 TR=00 OFS=0000 SIZE:0008\n"
                                     "\n[TWO] -> 001\nFILE1000 TR=00 OFS=0000 SIZE:0028\n"));
  // The file named 000 keeps its three bytes, and the second image is extracted as usual.
  expect_tree(tree_of(work()), {{"000", Bytes(3, 0)}, {"001/", {}}, {"001/FILE1000", f}});
}

TEST_F(ExtractTest, SymlinkedImageDirectoryDoesNotMoveTheNextImage) {
#if defined(_WIN32)
  GTEST_SKIP() << "std::filesystem of the mingw-w64 runtime makes no symbolic links on Windows, "
                  "and Wine makes no junctions, the nearest stand-in";
#endif
  write_input(d88test::concat(
      {GameDiskBuilder().name("ONE").file(0, 0, 0, Bytes(8, 1)).build(),
       GameDiskBuilder().name("TWO").disk_number(2).file(0, 0, 0, Bytes(8, 2)).build()}));
  // Outside the work directory, and two levels deep. A program that entered 000 and came back
  // through ".." would end up in "elsewhere" and put directory 001 there.
  const fs::path elsewhere = temp_.path() / "elsewhere" / "deeper";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, work() / "000");

  const CommandResult result = extract();
  EXPECT_EQ(result.status, 0);
  const std::string target = elsewhere.string();
  // The link itself is left in place, and 001 appears beside it in the work directory.
  expect_tree(
      tree_of(work()),
      {{"000@", Bytes(target.begin(), target.end())}, {"001/", {}}, {"001/FILE1000", Bytes(8, 2)}});
  // The first image's file goes through the link, and nothing of the second image lands here.
  expect_tree(tree_of(elsewhere), {{"FILE0000", Bytes(8, 1)}});
}

TEST_F(ExtractTest, OutputThatIsTheInputIsRefused) {
  const Sample sample;
  const struct {
    const char* what;
    // The D88 file sits exactly where one of its own outputs would go, so creating that output
    // would destroy the data still being read.
    const char* input;  // below the work directory, where an output of that name goes
    std::vector<std::string> extra;
    std::string out, err;
  } cases[] = {
      {"flat mode",
       "FILE001A",
       {"-d"},
       std::string("\n[DISK ONE]\n") + kSampleSlotsOne + "\n[OTHER]\n" + "\n[DISK TWO]\n" +
           kSampleSlotsTwo,
       "talvenrode-extract: cannot create FILE001A: it is the D88 file being read\n" +
           not_a_game_disk(2)},
      {"directory mode",
       "002/FILE1005",
       {},
       std::string("\n[DISK ONE] -> 000\n") + kSampleSlotsOne + "\n[OTHER] -> 001\n" +
           "\n[DISK TWO] -> 002\n" + kSampleSlotsTwo,
       not_a_game_disk(2) +
           "talvenrode-extract: cannot create 002/FILE1005: it is the D88 file being read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work());
    // The second case needs this directory for its input. In the flat case it stays empty and is
    // not counted below.
    fs::create_directories(work() / "002");
    const fs::path d88 = work() / c.input;
    ASSERT_TRUE(d88test::write_file(d88, sample.d88));
    // Named otherwise than the output, so that only the file itself can tell.
    std::vector<std::string> args{(temp_.path() / "work" / "." / c.input).string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, console_text(c.out));
    // The refusal appears when its own image is handled: before the complaint about image 2 when
    // the file belongs to the first disk, after it when it belongs to the third image.
    EXPECT_EQ(result.err, console_text(c.err));
    EXPECT_EQ(d88test::read_file(d88), sample.d88) << "the D88 file was written to";
    // Four outputs and the D88 file itself, which holds the place of the fifth. So the refusal
    // costs one file and the others are still written.
    EXPECT_EQ(d88test::files_of(tree_of(work())).size(), 5u) << describe(tree_of(work()));
  }
}

TEST_F(ExtractTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no /dev/full, and a closed standard output is not a file there";
#endif
  const ThreeFiles files;
  write_input(files.d88);
  RunOptions full;
  full.output_file = "/dev/full";
  RunOptions closed;
  // With descriptor 1 free, the next file opened could receive that number and the progress lines
  // would go into it. The comparison of the tree below would show such stray text.
  closed.output_closed = true;
  const struct {
    const char* what;
    RunOptions options;
    int error;
  } cases[] = {{"full device", full, ENOSPC}, {"closed", closed, EBADF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work());
    fs::create_directory(work());
    const CommandResult result = run({input()}, c.options);
    EXPECT_EQ(result.status, 1);
    // Compared without console_text, as this test does not run on Windows.
    EXPECT_EQ(result.err, std::string("talvenrode-extract: cannot write standard output: ") +
                              std::strerror(c.error) + "\n");
    // Losing the progress lines fails the run but not the extraction: all three files are
    // complete.
    expect_tree(tree_of(work()), {{"000/", {}},
                                  {"000/FILE0000", files.f0},
                                  {"000/FILE0001", files.f1},
                                  {"000/FILE0002", files.f2}});
  }
}

TEST_F(ExtractTest, ControlBytesOfANameAreEscapedOnATerminalOnly) {
#if defined(_WIN32)
  GTEST_SKIP() << "the test drives a POSIX pseudo-terminal";
#endif
  // ESC [ 2 J clears the screen; BEL, DEL and a Shift_JIS name byte (0x83) around it.
  const std::string name = "A\x1b[2J\x07\x7f\x83Z";
  write_input(GameDiskBuilder().name(name).file(0, 0, 0, Bytes(4, 1)).build());
  const std::string slot = "FILE0000 TR=00 OFS=0000 SIZE:0004\n";

  RunOptions on_terminal;
  on_terminal.output_terminal = true;
  const CommandResult shown = run({input(), "-d"}, on_terminal);
  EXPECT_EQ(shown.status, 0);
  // The terminal turns each line feed into a carriage return and line feed, so the slot line loses
  // its own "\n" before "\r\n" is added. The control bytes arrive as visible text such as \x1b,
  // while 0x83 passes unchanged because it is part of a Shift_JIS character.
  EXPECT_EQ(shown.out,
            "\r\n[A\\x1b[2J\\x07\\x7f\x83Z]\r\n" + slot.substr(0, slot.size() - 1) + "\r\n");

  const CommandResult exact = extract({"-d"});
  EXPECT_EQ(exact.status, 0);
  // Away from a terminal the name keeps its exact bytes, so whatever reads the output can match it
  // with the one in the image.
  EXPECT_EQ(exact.out, "\n[" + name + "]\n" + slot);
}

// ---- Paths ----------------------------------------------------------------------------

TEST_F(ExtractTest, NonAsciiPathsWork) {
  // No Western code page holds these names, so on Windows only the wide-character
  // command line and file API reach them.
  const fs::path folder = temp_.path() / fs::u8path(u8"ディスク");
  const fs::path d88 = folder / fs::u8path(u8"冬の城.d88");
  const fs::path directory = temp_.path() / fs::u8path(u8"展開先");
  fs::create_directory(folder);
  fs::create_directory(directory);
  write_input(GameDiskBuilder().name("JP").file(0, 0, 0, Bytes(5, 9)).build());
  // The fixture writes its input under its own name, so the disk is copied to the Japanese one.
  fs::copy_file(input(), d88);

  // Calls run_command directly because extract() would use the fixture's input and work directory.
  // The path is passed as UTF-8, and the Japanese directory is the one the program runs in.
  const CommandResult result = run_command(TALVENRODE_EXTRACT_PATH, {d88.u8string()}, directory);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, console_text("\n[JP] -> 000\nFILE0000 TR=00 OFS=0000 SIZE:0005\n"));
  EXPECT_EQ(result.err, "");
  // The output has to land in the directory with the Japanese name, which covers the working
  // directory as well as the argument.
  expect_tree(tree_of(directory), {{"000/", {}}, {"000/FILE0000", Bytes(5, 9)}});
}

}  // namespace
