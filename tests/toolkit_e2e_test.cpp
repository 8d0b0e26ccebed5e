// End-to-end tests: the real talvenrode binary in a fresh directory, compared by its
// exact output bytes, its exit status and the tree of files it leaves.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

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
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Tree;
using d88test::tree_of;
using Json = nlohmann::json;

// The errno of creating a file where a directory stands: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
constexpr int kDirectoryInTheWay = EISDIR;
#endif

std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

/// `bytes`, of which only the first `readable` arrive, at full size.
Bytes cut_short(const Bytes& bytes, std::size_t readable) {
  Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(readable));
  cut.resize(bytes.size(), 0);
  return cut;
}

/// Two disks of the game and between them an image that is not one.
struct Sample {
  Bytes f0000 = d88test::pattern(300, 1);
  Bytes f001a = d88test::pattern(0x123, 2);
  Bytes f1005 = d88test::pattern(0x1400, 4);
  Bytes d88 = d88test::concat(
      {GameDiskBuilder().name("DISK ONE").file(0, 0, 0, f0000).file(26, 12, 0x1A, f001a).build(),
       ImageBuilder().name("OTHER").build(),
       GameDiskBuilder().name("DISK TWO").disk_number(2).file(5, 40, 0, f1005).build()});
};

// "冬の城 1" in Shift_JIS
constexpr char kWinterCastle[] = "\x93\x7e\x82\xcc\x8f\xe9 1";

/// A damaged disk of the game, an image whose label differs and one without a catalogue.
struct Mixed {
  Bytes intact = d88test::pattern(300, 1);
  Bytes partly = d88test::pattern(0x1000, 2);  // 2560 of its bytes lie before a missing R4
  Bytes d88;
  std::size_t first_size = 0;

  Mixed() {
    GameDiskBuilder game;
    game.name(kWinterCastle)
        .disk_number(3)
        .file(0, 0, 0, intact)
        .file(1, 20, 2, partly)
        .entry(2, 200, 0, 16);  // no such track
    ImageBuilder image = game.image();
    auto& track = image.track_at(20).records();
    track.erase(track.begin() + 3);
    const Bytes first = image.build();
    first_size = first.size();
    d88 = d88test::concat(
        {first,
         GameDiskBuilder().name("A\x1b[2J\x07\"\\").label("TALVENRODE DISC").tracks(0).build(),
         ImageBuilder().name("\x83\x20X\x82").media_type(0x20).build()});
  }
};

/// `path` as a user who knows POSIX types it from the root, on Windows too: there, the path
/// from the root of its drive; under Wine, which takes such a path for one of the system
/// it runs on, that path.
std::string from_the_root(const std::string& path) {
#if defined(_WIN32)
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_name != nullptr) {
    char* name = unix_name(fs::u8path(path).c_str());
    const std::string unix_path = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return unix_path;
  }
  std::string rooted = path.substr(2);  // without the drive
  for (char& c : rooted) {
    if (c == '\\') c = '/';
  }
  return rooted;
#else
  return path;
#endif
}

class ToolkitTest : public CommandTest {
 protected:
  ToolkitTest() : CommandTest(TALVENRODE_PATH) {}

  /// What extract says of an image of the input that is not a disk of the game.
  std::string skipped(const std::string& image, const std::string& why,
                      const std::string& file = "") const {
    return "talvenrode: " + native(file.empty() ? input() : file) + ": " + image +
           " is not a disk of the game (" + why + "); nothing is extracted from it\n";
  }
};

// ---- Command line ---------------------------------------------------------------------

const char kTopUsage[] = "Usage: talvenrode <list|extract|insert|map|diff|patch|help> ...\n";
const char kListUsage[] = "Usage: talvenrode list <d88file> [--json] [--image N]\n";
const char kExtractUsage[] =
    "Usage: talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k]\n";
const char kInsertUsage[] =
    "Usage: talvenrode insert <d88file> [-o OUT] [-C DIR] [--flat] [--grow] [--relocate] "
    "[--reserve TRACKS] [--add] [-n]\n";

// What a user tries first, and the line that must answer it.
TEST_F(ToolkitTest, CommandLinesAUserTriesFirst) {
  const Sample sample;
  ASSERT_TRUE(d88test::write_file(work() / "game.d88", sample.d88));
  enum Stream { kOut, kErr };
  const struct {
    std::vector<std::string> args;
    int status;
    Stream stream;
    std::string line;    // that must appear there
    bool piped = false;  // the sample comes through a pipe on standard input
  } cases[] = {
      // Help and version
      {{"--help"}, 0, kOut, kTopUsage},
      {{"-h"},
       0,
       kOut,
       "  insert                      Put files edited after an extract back into a copy of the "
       "D88 file\n"},
      {{"help"},
       0,
       kOut,
       "  list                        Show the images of a D88 file and the game's files on "
       "each\n"},
      {{"help"},
       0,
       kOut,
       "  help                        Show this help, or that of a subcommand\n"},
      {{"help", "insert"}, 0, kOut, kInsertUsage},
      {{"list", "--help"}, 0, kOut, kListUsage},
      {{"extract", "-h"}, 0, kOut, kExtractUsage},
      {{"--version"}, 0, kOut, "talvenrode " TALVENRODE_VERSION "\n"},
      {{"--version"}, 0, kOut, "License MIT: <https://opensource.org/license/mit>\n"},
      // The way pointed
      {{"game.d88", "list"},
       2,
       kErr,
       "talvenrode: the subcommand goes first; did you mean: talvenrode list game.d88\n"},
      {{"game.d88"},
       2,
       kErr,
       "talvenrode: no such subcommand: game.d88; did you mean: talvenrode list game.d88\n"},
      {{"lst", "game.d88"},
       2,
       kErr,
       "talvenrode: no such subcommand: lst; did you mean: talvenrode list game.d88\n"},
      {{"extarct", "game.d88", "-C", "my out"},
       2,
       kErr,
       "talvenrode: no such subcommand: extarct; did you mean: talvenrode extract game.d88 -C " +
           std::string(
#if defined(_WIN32)
               "\"my out\""
#else
               "'my out'"
#endif
               ) +
           "\n"},
      {{"help", "inesrt"},
       2,
       kErr,
       "talvenrode: no such subcommand: inesrt; did you mean: talvenrode help insert\n"},
      {{"--json"},
       2,
       kErr,
       "talvenrode: a subcommand is required; did you mean: talvenrode list --json\n"},
      {{"-C", "out", "game.d88"},
       2,
       kErr,
       "talvenrode: no such subcommand: game.d88; did you mean: talvenrode extract -C out "
       "game.d88\n"},
      {{"--json", "list", "game.d88"}, 0, kOut, "  \"file\": \"game.d88\",\n"},
      // Taken as extract's own: the file is written flat below out (see below).
      {{"-C", "out", "--flat", "extract", "game.d88", "FILE1005"}, 0, kOut, ""},
      {{"--json", "extract", "game.d88"},
       2,
       kErr,
       "talvenrode: --json is not an option of extract; it goes after list, map or diff\n"},
      {{"--grow", "extract", "game.d88"}, 2, kErr, kExtractUsage},
      {{"extract", "game.d88", "--falt"},
       2,
       kErr,
       "talvenrode: extract has no option --falt; did you mean --flat?\n"},
      {{"list", "game.d88", "--image", "one"},
       2,
       kErr,
       "talvenrode: --image: not an image number: one\n"},
      // Standard input
      {{"list", "-"},
       0,
       kOut,
       "image 0 at offset 0, 416,688 bytes, media 0x00 (2D), name \"DISK ONE\": disk 1 of the "
       "game, 2 files\n",
       true},
      {{"list", "--json", "-"}, 0, kOut, "  \"file\": \"-\",\n", true},
      {{"extract", "-", "-C", "out"},
       0,
       kErr,
       "talvenrode: standard input: image 1 \"OTHER\" is not a disk of the game (the catalogue "
       "track cannot be read in full); nothing is extracted from it\n",
       true},
      {{"insert", "-", "-n", "-o", "new.d88", "-C", "empty"},
       0,
       kOut,
       "would write new.d88: 0 files changed, 0 unchanged, 3 not present\n",
       true},
      // Named files, and files kept
      {{"extract", "game.d88", "FILE0099", "002/FILE001A"},
       1,
       kErr,
       "talvenrode: FILE0099: no used slot of game.d88 has this name\n"},
      {{"extract", "game.d88", "FILE0099", "002/FILE001A"},
       1,
       kErr,
       "talvenrode: " + native("002/FILE001A") + ": no used slot of game.d88 has this name\n"},
      {{"extract", "game.d88", "-k", "000/FILE001A", "-C", "kept"},
       0,
       kErr,
       "talvenrode: warning: " + native("kept/000/FILE001A") +
           ": it exists already, and is kept as it is\n"},
      {{"list", "game.d88", "--image", "3"},
       1,
       kErr,
       "talvenrode: game.d88 has no image 3 (it has 3)\n"},
  };
  fs::create_directories(work() / "empty");
  fs::create_directories(work() / "kept" / "000");
  ASSERT_TRUE(d88test::write_file(work() / "kept" / "000" / "FILE001A", Bytes(2, 0)));
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("talvenrode" + shown);
    const CommandResult result = c.piped ? run_piped(c.args, sample.d88) : run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string& got = c.stream == kOut ? result.out : result.err;
    EXPECT_NE(got.find(console_text(c.line)), std::string::npos) << got;
    if (c.status == 0 && c.stream == kOut) {
      EXPECT_EQ(result.err, "");
    }
  }
  EXPECT_TRUE(d88test::read_file(work() / "out" / "FILE1005") == sample.f1005);
}

TEST_F(ToolkitTest, HelpSaysWhatHelpOptionsSay) {
  for (const char* subcommand : {"", "list", "extract", "insert", "map", "diff", "help"}) {
    SCOPED_TRACE(subcommand);
    std::vector<std::string> asked{"help"}, option{"--help"};
    if (*subcommand != '\0') {
      asked.push_back(subcommand);
      option.insert(option.begin(), subcommand);
    }
    const CommandResult help = run(asked);
    const CommandResult help_option = run(option);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: "), std::string::npos) << help.out;
    EXPECT_EQ(help.out, help_option.out);
    EXPECT_EQ(help_option.status, 0);
  }
}

// The README shows each subcommand's options as its help gives them, so that the two
// cannot drift apart.
TEST_F(ToolkitTest, TheReadmeShowsTheHelpOfEachSubcommand) {
#if defined(_WIN32)
  GTEST_SKIP() << "the README is the same on every platform; the Linux build compares it";
#else
  const Bytes readme = d88test::read_file(TALVENRODE_README);
  ASSERT_FALSE(readme.empty());
  const std::string text(readme.begin(), readme.end());
  for (const char* subcommand : {"list", "extract", "insert", "map", "diff", "patch"}) {
    SCOPED_TRACE(subcommand);
    const CommandResult help = run({"help", subcommand});
    ASSERT_EQ(help.status, 0);
    std::string shown = help.out;
    while (shown.size() > 1 && shown[shown.size() - 2] == '\n') shown.pop_back();
    const std::string block =
        "```\n$ talvenrode help " + std::string(subcommand) + "\n" + shown + "```\n";
    EXPECT_NE(text.find(block), std::string::npos) << block;
  }
#endif
}

TEST_F(ToolkitTest, UsageErrorsExitTwo) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, std::string("talvenrode: a subcommand is required\n") + kTopUsage},
      {{"lst", "x.d88"},
       std::string("talvenrode: no such subcommand: lst; did you mean: talvenrode list x.d88\n") +
           kTopUsage},
      {{"frobnicate"}, std::string("talvenrode: no such subcommand: frobnicate\n") + kTopUsage},
      {{"--verison"},
       std::string("talvenrode: no such option: --verison; did you mean --version?\n") + kTopUsage},
      {{"x.d88", "--json", "list"},
       std::string("talvenrode: the subcommand goes first; did you mean: talvenrode list x.d88 "
                   "--json\n") +
           kListUsage},
      {{"--frob", "list", "x.d88"},
       std::string("talvenrode: --frob is not an option of list\n") + kListUsage},
      {{"-o", "out.d88", "list", "x.d88"},
       std::string("talvenrode: -o is not an option of list; it goes after insert\n") + kListUsage},
      {{"-C", "dir", "list", "x.d88"},
       std::string("talvenrode: -C is not an option of list; it goes after extract or insert\n") +
           kListUsage},
      {{"list"}, std::string("talvenrode: d88file is required\n") + kListUsage},
      {{"list", "a.d88", "b.d88", "c.d88"},
       std::string("talvenrode: unexpected arguments: b.d88 c.d88\n") + kListUsage},
      {{"list", "a.d88", "--flat"},
       std::string("talvenrode: list has no option --flat\n") + kListUsage},
      {{"list", "a.d88", "--jsno"},
       std::string("talvenrode: list has no option --jsno; did you mean --json?\n") + kListUsage},
      {{"extract", "a.d88", "-C"},
       std::string("talvenrode: -C: 1 required DIR missing\n") + kExtractUsage},
      {{"insert", "a.d88"},
       std::string("talvenrode: -o is required, unless -n is given\n") + kInsertUsage},
      {{"help", "list", "extra"},
       std::string("talvenrode: unexpected argument: extra\n") +
           "Usage: talvenrode help [<subcommand>]\n"},
      // A path that starts with / is a path, and not a Windows-style option.
      {{"list", "/a.d88", "/b.d88"},
       std::string("talvenrode: unexpected argument: /b.d88\n") + kListUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    expect_tree(tree_of(work()), {});
  }
}

// ---- Input ----------------------------------------------------------------------------

TEST_F(ToolkitTest, InputThatIsPlainlyNotAD88FileIsRefused) {
  struct Case {
    std::string what, path, err;
    RunOptions options;  // how standard input is connected
  };
  const auto refused = [](const std::string& path, const std::string& why) {
    return "talvenrode: " + native(path) + " is not a D88 file: " + why + "\n";
  };
  const auto cannot_open = [](const std::string& path, int error) {
    return "talvenrode: cannot open " + native(path) + ": " + std::strerror(error) + "\n";
  };
  const std::string shorter = "it is shorter than one image header (688 bytes)";
  const std::string missing = (temp_.path() / "missing.d88").u8string();
  std::vector<Case> cases = {{"missing", missing, cannot_open(missing, ENOENT), {}}};
  const struct {
    const char* what;
    Bytes bytes;
    std::string why;
  } files[] = {
      {"empty", {}, shorter},
      {"short", Bytes(687, 0), shorter},
      {"small", GameDiskBuilder().image().disk_size(687).build(),
       "its first image records a size of 687 bytes, less than one image header (688 bytes)"},
  };
  for (const auto& file : files) {
    const fs::path path = temp_.path() / (std::string(file.what) + ".d88");
    ASSERT_TRUE(d88test::write_file(path, file.bytes));
    cases.push_back({file.what, path.u8string(), refused(path.u8string(), file.why), {}});
    RunOptions piped;
    piped.input = std::string(file.bytes.begin(), file.bytes.end());
    cases.push_back({std::string(file.what) + " through a pipe", "-",
                     "talvenrode: standard input is not a D88 file: " + file.why + "\n", piped});
  }
  // A FIFO (with no writer, which must not hold the open up) or a device is read as it
  // comes, and gives nothing.
  for (const UnreadableInput& other : unreadable_inputs(temp_.path())) {
    cases.push_back({other.what,
                     other.path,
                     refused(other.path, fs::is_directory(fs::u8path(other.path))
                                             ? std::string("it is a directory")
                                             : shorter),
                     {}});
  }
#if !defined(_WIN32)
  // Someone would have to type the file in.
  RunOptions terminal;
  terminal.input_terminal = true;
  cases.push_back({"a terminal on standard input", "-",
                   "talvenrode: cannot read standard input: it is a terminal\n", terminal});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", c.path},
                                               {"list", "--json", c.path},
                                               {"extract", c.path, "-C", "out"},
                                               {"insert", c.path, "-o", "out.d88"}}) {
      SCOPED_TRACE(args[1]);
      const CommandResult result = run(args, c.options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, console_text(c.err));
      expect_tree(tree_of(work()), {});
    }
  }
}

TEST_F(ToolkitTest, QuirksOfRealFilesAreReadPast) {
  const Bytes file = d88test::pattern(3000, 7);
  // The catalogue goes first, so that cutting the last three records of track 0 leaves
  // R1 and R2 of the file.
  const Bytes whole =
      GameDiskBuilder().tracks(1).file(0, 0, 0, file).image().write_first(79).build();
  std::vector<Bytes> many;
  Tree first_64;
  for (int i = 0; i < 65; ++i) {
    const Bytes f(8, static_cast<std::uint8_t>(i));
    many.push_back(GameDiskBuilder()
                       .disk_number(static_cast<std::uint8_t>(i + 1))
                       .tracks(0)
                       .file(0, 79, 0, f)
                       .build());
    char directory[8];
    std::snprintf(directory, sizeof directory, "%03d", i);
    if (i < 64) {
      first_64["out/" + std::string(directory) + "/"] = {};
      first_64["out/" + std::string(directory) + "/FILE" + std::to_string(i) + "000"] = f;
    }
  }
  first_64["out/"] = {};

  const struct {
    const char* what;
    Bytes d88;
    int status;
    std::string err;
    Tree tree;
  } cases[] = {
      {"trailing bytes",
       d88test::concat({whole, Bytes(300, 0x4E)}),
       0,
       "",
       {{"out/", {}}, {"out/000/", {}}, {"out/000/FILE0000", file}}},
      {"last image cut short",
       Bytes(whole.begin(), whole.end() - 3 * 1040),
       3,
       "talvenrode: warning: <input>: image 0 is cut short: it records " + grouped(whole.size()) +
           " bytes, and the file holds " + grouped(whole.size() - 3 * 1040) +
           " from its start\n"
           "talvenrode: warning: " +
           native("out/000/FILE0000") +
           ": only 2,048 of 3,000 bytes could be read in whole sectors\n",
       {{"out/", {}}, {"out/000/", {}}, {"out/000/FILE0000", cut_short(file, 2048)}}},
      {"more than 64 images", d88test::concat(many), 0,
       "talvenrode: warning: <input> holds more than 64 images; those past the 64th are not "
       "read\n",
       first_64},
  };
  // A pipe is read as far as the images reach, and a header beyond: what it says is what
  // the file says.
  for (const bool piped : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (piped ? " through a pipe" : ""));
      write_input(c.d88);
      clear_work();
      const CommandResult result = piped ? run_piped({"extract", "-", "-C", "out"}, c.d88)
                                         : run({"extract", input(), "-C", "out"});
      std::string err = c.err;
      const std::size_t at = err.find("<input>");
      if (at != std::string::npos) err.replace(at, 7, piped ? "standard input" : native(input()));
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, console_text(err));
      expect_tree(tree_of(work()), c.tree);
    }
  }
}

TEST_F(ToolkitTest, StandardInputGivesWhatTheFileGives) {
  const Mixed mixed;
  write_input(mixed.d88);
  // For diff, the other side: the first image of the input, changed in one byte.
  const std::string other = (temp_.path() / "other.d88").u8string();
  Bytes changed(mixed.d88.begin(), mixed.d88.begin() + static_cast<long>(mixed.first_size));
  changed[changed.size() - 1] ^= 0xFF;
  ASSERT_TRUE(d88test::write_file(other, changed));
  const std::vector<std::vector<std::string>> commands = {{"list", "<in>"},
                                                          {"list", "--json", "<in>"},
                                                          {"extract", "<in>", "-C", "out"},
                                                          {"insert", "<in>", "-n", "-o", "new.d88"},
                                                          {"map", "<in>"},
                                                          {"map", "--json", "<in>"},
                                                          {"map", "<in>", "--svg", "map.svg"},
                                                          {"diff", "<in>", other},
                                                          {"diff", other, "<in>"},
                                                          {"diff", "--json", "<in>", other}};
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const auto in = std::find(args.begin(), args.end(), "<in>");
    *in = input();
    clear_work();
    const CommandResult from_file = run(args);
    const Tree file_tree = tree_of(work());
    *in = "-";
    clear_work();
    const CommandResult from_pipe = run_piped(args, mixed.d88);
    EXPECT_EQ(from_pipe.status, from_file.status);
    std::string err = from_file.err;
    std::string out = from_file.out;
    for (std::string* text : {&err, &out}) {
      for (std::size_t at; (at = text->find(native(input()))) != std::string::npos;) {
        text->replace(at, native(input()).size(), "standard input");
      }
    }
    EXPECT_EQ(from_pipe.err, err);
    if (args[1] == "--json") {
      // The file is named as the command line names it.
      Json expected = Json::parse(from_file.out);
      for (auto& [key, value] : expected.items()) {
        if (value == input()) value = "-";
      }
      EXPECT_EQ(Json::parse(from_pipe.out), expected);
    } else {
      EXPECT_EQ(from_pipe.out, out);
    }
    expect_tree(tree_of(work()), file_tree);
  }
}

TEST_F(ToolkitTest, DiffReadsStandardInputForOneSideOnly) {
  const Sample sample;
  write_input(sample.d88);
  const CommandResult result = run_piped({"diff", "-", "-"}, sample.d88);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text("talvenrode: cannot read standard input for both D88 files; "
                                     "name one of them by its path\n"));
  // Without the refusal, the second read would find standard input at its end.
  const CommandResult one = run_piped({"diff", "-", input()}, sample.d88);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "");
}

TEST_F(ToolkitTest, InsertThroughAPipeCopiesTrailingBytesAsFarAsTheImagesReach) {
  const Sample sample;
  const Bytes edited = d88test::pattern(0x123, 9);
  // What insert reads of a pipe in all: the images, a header past them, and as much again.
  const std::size_t bound = 2 * (sample.d88.size() + 688);
  const struct {
    const char* what;
    std::size_t trailing;
    bool written;
  } cases[] = {
      {"a few trailing bytes", 300, true},
      {"as many as it reads", bound - sample.d88.size(), true},
      {"one more", bound - sample.d88.size() + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_work();
    fs::create_directory(work() / "000");
    ASSERT_TRUE(d88test::write_file(work() / "000" / "FILE001A", edited));
    const Bytes d88 = d88test::concat({sample.d88, Bytes(c.trailing, 0xE5)});
    write_input(d88);
    ASSERT_EQ(run({"insert", input(), "-o", "from-file.d88"}).status, 0);
    const CommandResult result = run_piped({"insert", "-", "-o", "out.d88"}, d88);
    if (c.written) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(d88test::read_file(work() / "out.d88") ==
                  d88test::read_file(work() / "from-file.d88"));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                console_text("talvenrode: cannot read standard input whole: more bytes follow its "
                             "images than they hold (" +
                             grouped(bound / 2) + " bytes); save it to a file first\n"));
      EXPECT_FALSE(fs::exists(work() / "out.d88"));
    }
  }
}

TEST_F(ToolkitTest, StandardInputFromAFileIsNotOverwritten) {
  const Sample sample;
  ASSERT_TRUE(d88test::write_file(work() / "FILE001A", sample.d88));
  RunOptions redirected;
  redirected.input_file = work() / "FILE001A";
  const CommandResult result = run({"extract", "-", "--flat"}, redirected);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            console_text("talvenrode: will not overwrite FILE001A: it is the D88 file "
                         "being read\n" +
                         skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full",
                                 "standard input")));
  expect_tree(tree_of(work()),
              {{"FILE0000", sample.f0000}, {"FILE001A", sample.d88}, {"FILE1005", sample.f1005}});
}

// ---- list -----------------------------------------------------------------------------

TEST_F(ToolkitTest, ListShowsEveryImageAndUsedSlot) {
  const Mixed mixed;
  write_input(mixed.d88);
  const std::string size = grouped(mixed.first_size);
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
  const auto image = [](int index, std::size_t offset, std::size_t size, int media,
                        const char* name, const char* name_hex) {
    return Json{{"index", index}, {"offset", offset}, {"size", size},
                {"media", media}, {"name", name},     {"name_hex", name_hex}};
  };
  Json first = image(0, 0, mixed.first_size, 0, u8"冬の城 1", "937e82cc8fe92031");
  first["game_disk"] = true;
  first["disk_number"] = 3;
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
  Json second = image(1, mixed.first_size, 5888, 0, "A\x1b[2J\x07\"\\", "411b5b324a07225c");
  second.update({{"game_disk", false}, {"why", "label differs"}, {"files", Json::array()}});
  Json third = image(2, mixed.first_size + 5888, 688, 0x20, u8"\uFFFD X\uFFFD", "83205882");
  third.update({{"game_disk", false}, {"why", "catalogue unreadable"}, {"files", Json::array()}});

  // On POSIX a path may hold any bytes; the document holds U+FFFD for what is not UTF-8.
  std::vector<std::pair<std::string, std::string>> paths = {{input(), input()}};
#if !defined(_WIN32)
  const std::string odd = (temp_.path() / "odd\xff.d88").string();
  fs::copy_file(input(), odd);
  paths.push_back({odd, (temp_.path() / u8"odd\uFFFD.d88").string()});
#endif
  for (const auto& [path, shown] : paths) {
    SCOPED_TRACE(shown);
    const CommandResult result = run({"list", path, "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const Json got = Json::parse(result.out, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << "not UTF-8 JSON:\n" << result.out;
    EXPECT_TRUE(same_json(
        got, {{"file", shown}, {"images", {first, second, third}}, {"warnings", Json::array()}}));
  }
}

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
  const CommandResult json = run({"list", "--json", "--image", "2", input()});
  EXPECT_EQ(json.status, 0);
  const Json got = Json::parse(json.out, nullptr, false);
  ASSERT_EQ(got["images"].size(), 1u) << json.out;
  EXPECT_EQ(got["images"][0]["index"], 2);
}

TEST_F(ToolkitTest, ListJsonCarriesTheWarnings) {
  const Bytes whole = GameDiskBuilder().tracks(1).file(0, 0, 0, Bytes(30, 1)).build();
  write_input(Bytes(whole.begin(), whole.end() - 100));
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
  GTEST_SKIP() << "Windows has no /dev/full";
#endif
  write_input(Sample().d88);
  RunOptions full;
  full.output_file = "/dev/full";
  const CommandResult result = run({"list", input()}, full);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, std::string("talvenrode: cannot write standard output: ") +
                            std::strerror(ENOSPC) + "\n");
}

// ---- extract --------------------------------------------------------------------------

TEST_F(ToolkitTest, ExtractWritesWhatTheClassicCommandWrites) {
  const Sample sample;
  write_input(sample.d88);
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
  const fs::path classic = temp_.path() / "classic";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classic_options.empty() ? "image directories" : "flat");
    clear_work();
    fs::remove_all(classic);
    fs::create_directory(classic);
    std::vector<std::string> classic_args{input()};
    classic_args.insert(classic_args.end(), c.classic_options.begin(), c.classic_options.end());
    ASSERT_EQ(run_command(TALVENRODE_EXTRACT_PATH, classic_args, classic).status, 0);

    std::vector<std::string> args{"extract", input()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(skipped("image 1 \"OTHER\"",
                                               "the catalogue track cannot be read in full")));
    // The classic command gives the other image an empty directory; no file differs.
    expect_tree(tree_of(work()), c.tree);
    expect_tree(d88test::files_of(tree_of(work())), d88test::files_of(tree_of(classic)));
  }
}

TEST_F(ToolkitTest, ExtractOfADamagedDiskExitsThreeAndNamesTheFiles) {
  const Mixed mixed;
  write_input(mixed.d88);
  const CommandResult result = run({"extract", input(), "-C", "out/"});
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
  expect_tree(tree_of(work()), {{"out/", {}},
                                {"out/000/", {}},
                                {"out/000/FILE2000", mixed.intact},
                                {"out/000/FILE2001", cut_short(mixed.partly, 2560)}});
}

TEST_F(ToolkitTest, ExtractErrorsExitOneAndTheRestIsWritten) {
  const Sample sample;
  const std::string other =
      skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full");
  struct Case {
    const char* what;
    std::function<void()> prepare;  // in an empty work directory, the input written
    std::vector<std::string> args;
    std::string err;
    Tree tree;
    std::uint64_t file_size_limit = 0;
  };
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
    clear_work();
    write_input(sample.d88);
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
  auto& track = first.track_at(20).records();
  track.erase(track.begin() + 3);
  write_input(d88test::concat({first.build(), ImageBuilder().name("OTHER").build(),
                               GameDiskBuilder().name("ONE AGAIN").file(0, 0, 0, again).build()}));
  const std::string refused = "talvenrode: cannot extract " + native(input()) + " with --flat: ";
  const struct {
    std::vector<std::string> names;
    int status;
    std::string err;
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
    if (c.tree.empty()) {
      EXPECT_FALSE(fs::exists(work() / "out")) << d88test::describe(tree_of(work()));
    } else {
      expect_tree(tree_of(work() / "out"), c.tree);
    }
  }
}

TEST_F(ToolkitTest, KeepOldFilesLeavesWhatExists) {
  const Sample sample;
  write_input(sample.d88);
  const Bytes edited(5, 0x55);
  for (const char* keep : {"-k", "--keep-old-files", ""}) {
    SCOPED_TRACE(keep);
    clear_work();
    ASSERT_TRUE(fs::create_directories(work() / "000"));
    ASSERT_TRUE(d88test::write_file(work() / "000" / "FILE001A", edited));
    std::vector<std::string> args{"extract", input()};
    if (*keep != '\0') args.push_back(keep);
    const CommandResult result = run(args);
    const bool kept = *keep != '\0';
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, console_text((kept ? "talvenrode: warning: " + native("000/FILE001A") +
                                                   ": it exists already, and is kept as it is\n"
                                             : std::string()) +
                                       skipped("image 1 \"OTHER\"",
                                               "the catalogue track cannot be read in full")));
    expect_tree(tree_of(work()), {{"000/", {}},
                                  {"000/FILE0000", sample.f0000},
                                  {"000/FILE001A", kept ? edited : sample.f001a},
                                  {"002/", {}},
                                  {"002/FILE1005", sample.f1005}});
  }
}

TEST_F(ToolkitTest, FlatExtractOfTwoDisksOfOneNumberIsRefused) {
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
  expect_tree(tree_of(work()), {});
  // Each in a directory of its own, they do not meet.
  EXPECT_EQ(run({"extract", input(), "-C", "out"}).status, 0);
}

// ---- Paths ----------------------------------------------------------------------------

TEST_F(ToolkitTest, NonAsciiPathsWork) {
  // No Western code page holds these names, so on Windows only the wide-character
  // command line and file API reach them.
  const fs::path folder = temp_.path() / fs::u8path(u8"ディスク");
  const fs::path d88 = folder / fs::u8path(u8"冬の城.d88");
  const std::string output = u8"展開先/新しい/深い";
  fs::create_directory(folder);
  write_input(GameDiskBuilder().name("JP").file(0, 0, 0, Bytes(5, 9)).entry(1, 90, 0, 4).build());
  fs::copy_file(input(), d88);

  const CommandResult extracted = run({"extract", d88.u8string(), "-C", output});
  EXPECT_EQ(extracted.status, 3);
  EXPECT_EQ(extracted.out, "");
  EXPECT_EQ(extracted.err, console_text("talvenrode: warning: " + native(output + "/000/FILE0001") +
                                        ": nothing of its 4 bytes could be read; "
                                        "no file is written\n"));
  expect_tree(tree_of(work() / fs::u8path(output)), {{"000/", {}}, {"000/FILE0000", Bytes(5, 9)}});

  const CommandResult listed = run({"list", "--json", d88.u8string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  const Json got = Json::parse(listed.out, nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << listed.out;
  EXPECT_EQ(got.value("file", ""), d88.u8string());
}

TEST_F(ToolkitTest, PathsAreShownWithOneSeparatorEach) {
  const Mixed mixed;
  write_input(mixed.d88);
  const std::string rooted = from_the_root(input());
  ASSERT_EQ(rooted.front(), '/');
  const CommandResult listed = run({"list", rooted, "--image", "2"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const CommandResult result = run({"extract", rooted, "-C", "./out"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(
      result.err,
      console_text("talvenrode: warning: " + native("./out/000/FILE2001") +
                   ": only 2,560 of 4,096 bytes could be read in whole sectors\n"
                   "talvenrode: warning: " +
                   native("./out/000/FILE2002") +
                   ": nothing of its 16 bytes could be read; no file is written\n" +
                   skipped("image 1 \"A\\x1b[2J\\x07\\\"\\\\\"", "the label differs", rooted) +
                   skipped("image 2 \"\\x83 X\\x82\"", "the catalogue track cannot be read in full",
                           rooted)));
}

// ---- Output to a pipe -----------------------------------------------------------------

TEST_F(ToolkitTest, APipeWhoseReaderHasGoneEndsTheRunQuietly) {
  write_input(Sample().d88);
  const struct {
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {TALVENRODE_PATH, {"list", input()}}, {TALVENRODE_PATH, {"list", "--json", input()}},
      {TALVENRODE_PATH, {"help"}},          {TALVENRODE_PATH, {"--version"}},
      {TALVENRODE_EXTRACT_PATH, {input()}},
  };
  // Windows has no SIGPIPE; a POSIX program meets the closed pipe itself when its parent
  // left SIGPIPE ignored.
  for (const bool ignored : {false, true}) {
    RunOptions gone;
    gone.output_reader_gone = true;
    gone.pipe_signal_ignored = ignored;
    for (const auto& c : cases) {
      SCOPED_TRACE(fs::path(c.program).filename().string() + " " + c.args.front() +
                   (ignored ? ", SIGPIPE ignored" : ""));
      clear_work();
      const CommandResult result = run_command(c.program, c.args, work(), gone);
      EXPECT_EQ(result.status, 141);  // as a POSIX shell reports SIGPIPE
      EXPECT_EQ(result.err, "");
    }
  }
}

}  // namespace
