// End-to-end tests of the talvenrode binary's command line and input: help, usage errors,
// standard input, quirks of real files, paths and a pipe whose reader has gone. The real
// binary runs in a fresh directory, compared by its exact output bytes, its exit status
// and the tree of files it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"
#include "tests/toolkit_samples.h"
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::Tree;
using d88test::tree_of;
using Json = nlohmann::json;

/// `path` as a user who knows POSIX types it from the root, on Windows too: there, the path
/// from the root of its drive; under Wine, which takes such a path for one of the system
/// it runs on, that path.
std::string from_the_root(const std::string& path) {
#if defined(_WIN32)
  using UnixName = char*(CDECL*)(const wchar_t*);
  // Wine's kernel32 exports this function and Windows' own does not, so a null pointer tells the
  // two systems apart at run time. The detour through void (*)() keeps GCC from warning about a
  // cast between unrelated function types.
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_name != nullptr) {
    char* name = unix_name(fs::u8path(path).c_str());
    const std::string unix_path = name != nullptr ? name : "";
    // Wine allocates the name on the process heap, so it is freed there, and only after its text
    // has been copied into unix_path. A null name gives an empty path, and HeapFree accepts the
    // null pointer.
    HeapFree(GetProcessHeap(), 0, name);
    return unix_path;
  }
  // The path must begin with a drive letter and a colon: C:\a\b loses two characters and becomes
  // \a\b, and the loop then turns it into /a/b. Without its drive, such a path is resolved on the
  // current drive of the program that opens it.
  std::string rooted = path.substr(2);  // without the drive
  for (char& c : rooted) {
    if (c == '\\') c = '/';
  }
  return rooted;
#else
  return path;
#endif
}

// ---- Command line ---------------------------------------------------------------------

const char kTopUsage[] =
    "Usage: talvenrode <list|extract|insert|map|diff|patch|verify|dat|text|help> ...\n";
// These usage lines are used in two ways: CommandLinesAUserTriesFirst looks for them somewhere in
// the output, while UsageErrorsExitTwo expects them as the exact end of standard error. The final
// newline is therefore part of what is tested.
const char kListUsage[] = "Usage: talvenrode list <d88file> [--json] [--image N]\n";
const char kExtractUsage[] =
    "Usage: talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k] "
    "[--overwrite]\n";
const char kInsertUsage[] =
    "Usage: talvenrode insert <d88file> [-o OUT] [-C DIR] [--flat] [--grow] [--relocate] "
    "[--reserve TRACKS] [--add] [-n]\n";

// What a user tries first, and the line that must answer it.
TEST_F(ToolkitTest, CommandLinesAUserTriesFirst) {
  // The rows below share one working directory and run in table order with no clearing between
  // them, so what one row writes is still there for the next. A new row that extracts files must
  // not collide with those of an earlier row.
  const Sample sample;
  ASSERT_TRUE(d88test::write_file(work() / "game.d88", sample.d88));
  // Says where the row's line is looked for. A row with status 0 and kErr is one that succeeds
  // with a note or a warning.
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
       "talvenrode: --json is not an option of extract; it goes after list, map, diff, patch "
       "info, verify or text dump\n"},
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
  // The insert row reads from this empty directory, so it finds none of the sample's three files
  // and must count 0 changed, 0 unchanged and 3 not present.
  fs::create_directories(work() / "empty");
  fs::create_directories(work() / "kept" / "000");
  // The row with -k needs a file already in the way. These two zero bytes take the place where
  // 000/FILE001A would be extracted below kept, so the run has to warn and still exit with 0.
  ASSERT_TRUE(d88test::write_file(work() / "kept" / "000" / "FILE001A", Bytes(2, 0)));
  for (const auto& c : cases) {
    std::string shown;
    // Joined with plain spaces for the failure trace only; the program gets the arguments as a
    // list, so "my out" stays one argument.
    for (const std::string& arg : c.args) shown += " " + arg;
    SCOPED_TRACE("talvenrode" + shown);
    const CommandResult result = c.piped ? run_piped(c.args, sample.d88) : run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string& got = c.stream == kOut ? result.out : result.err;
    // Only one line is looked for, not the whole output, which is why some command lines have two
    // rows, one for each line that matters. An empty line is found in any output: the row that
    // puts -C and --flat before extract relies on its status, its silent standard error and the
    // file checked after the loop.
    EXPECT_NE(got.find(console_text(c.line)), std::string::npos) << got;
    // A successful run whose answer is on standard output must leave standard error empty. Rows
    // that expect a note on standard error are left out of this check.
    if (c.status == 0 && c.stream == kOut) {
      EXPECT_EQ(result.err, "");
    }
  }
  // Left by the row with -C and --flat ahead of the subcommand. Its place directly in out, with no
  // numbered directory between, shows that both options reached extract.
  EXPECT_TRUE(d88test::read_file(work() / "out" / "FILE1005") == sample.f1005);
}

TEST_F(ToolkitTest, HelpSaysWhatHelpOptionsSay) {
  // The empty entry compares plain help with --help. An entry of two words is a nested subcommand:
  // {"patch", "create"} is run as help patch create and as patch create --help.
  const std::vector<std::vector<std::string>> subcommands = {
      {},       {"list"}, {"extract"},         {"insert"},         {"map"},
      {"diff"}, {"help"}, {"patch", "create"}, {"patch", "apply"}, {"patch", "info"},
  };
  for (const std::vector<std::string>& subcommand : subcommands) {
    // back() must not be called on an empty vector, so the first entry gets an empty trace.
    SCOPED_TRACE(subcommand.empty() ? "" : subcommand.back());
    std::vector<std::string> asked{"help"}, option = subcommand;
    asked.insert(asked.end(), subcommand.begin(), subcommand.end());
    option.push_back("--help");
    const CommandResult help = run(asked);
    const CommandResult help_option = run(option);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Comparing the two outputs alone would pass if both were empty, so the help must also hold a
    // usage line.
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
  // Stops here if nothing was read, before nine searches fail one after the other for the same
  // reason.
  ASSERT_FALSE(readme.empty());
  const std::string text(readme.begin(), readme.end());
  for (const char* subcommand :
       {"list", "extract", "insert", "map", "diff", "patch", "verify", "dat", "text"}) {
    SCOPED_TRACE(subcommand);
    const CommandResult help = run({"help", subcommand});
    ASSERT_EQ(help.status, 0);
    // The loop below takes off blank lines at the end but keeps the last line's own newline:
    // "x\n\n\n" becomes "x\n". In the README the closing fence must follow the last line of help
    // directly.
    std::string shown = help.out;
    while (shown.size() > 1 && shown[shown.size() - 2] == '\n') shown.pop_back();
    // Both fences are part of the text searched for, so a line too many or too few at either end
    // of the README's block fails the test, as does a change within it.
    const std::string block =
        "```\n$ talvenrode help " + std::string(subcommand) + "\n" + shown + "```\n";
    EXPECT_NE(text.find(block), std::string::npos) << block;
  }
#endif
}

// The README and the manual show what wrong command lines get; each is run as shown, and
// what it says compared, so that a copy of a usage line cannot go stale.
TEST_F(ToolkitTest, TheDocumentsShowWhatWrongCommandLinesGet) {
#if defined(_WIN32)
  GTEST_SKIP() << "the documents are the same on every platform; the Linux build compares them";
#else
  // The same kind of block is read from two formats. Once the manual's escaped hyphens are undone,
  // both go through the same steps, and only the line that closes the block differs.
  const struct {
    const char* file;
    const char* open;   // the line before the block
    const char* close;  // the line after it
    bool roff;          // "\-" stands for "-"
  } documents[] = {
      {TALVENRODE_README, "```", "```", false},
      {TALVENRODE_MAN, ".EX", ".EE", true},
  };
  for (const auto& document : documents) {
    SCOPED_TRACE(document.file);
    const Bytes bytes = d88test::read_file(document.file);
    std::string text(bytes.begin(), bytes.end());
    if (document.roff) {
      // Erases the backslash and leaves the hyphen, so \-\-json becomes --json. Each pass removes
      // one such pair, which is what ends the loop.
      for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    }
    // The block is found by its first command, not by its opening line. If a document puts another
    // command first, that command is not run; if this one is gone, the test stops here.
    const std::size_t first = text.find("$ talvenrode game.d88 list\n");
    ASSERT_NE(first, std::string::npos);
    // Finds the newline just before the closing line. The block is cut at end + 1 to keep that
    // newline, since the last message is compared with its line ending.
    const std::size_t end = text.find(std::string("\n") + document.close + "\n", first);
    ASSERT_NE(end, std::string::npos);
    // "$ talvenrode ARGS" lines, each with what follows it up to the next.
    const std::string block = text.substr(first, end + 1 - first);
    int runs = 0;
    for (std::size_t at = 0; at < block.size();) {
      // Here at stands on the $ of a command. The search for the next command starts on this
      // line's own newline, so a command with no output, directly followed by another, gets an
      // empty expected text. The last command's output runs to the end of the block.
      const std::size_t line_end = block.find('\n', at);
      const std::size_t next = block.find("\n$ ", line_end);
      const std::size_t out_end = next == std::string::npos ? block.size() : next + 1;
      std::vector<std::string> args;
      // 13 is the length of "$ talvenrode ", so "$ talvenrode game.d88 list" gives the arguments
      // game.d88 and list. Words are split at white space with no regard to quotes, so a command
      // shown in this block cannot have an argument that contains a space.
      std::istringstream words(block.substr(at + 13, line_end - at - 13));
      for (std::string word; words >> word;) args.push_back(word);
      SCOPED_TRACE(block.substr(at, line_end - at));
      const CommandResult result = run(args);
      // No D88 file is created for this test, so a command that went as far as opening game.d88
      // would fail in another way. Status 2 means that the command line itself was refused.
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, console_text(block.substr(line_end + 1, out_end - line_end - 1)));
      ++runs;
      at = out_end;
    }
    // The first command is certain once the block is found. Asking for a second catches a block
    // that was cut too early or whose further commands no longer begin with "$ ".
    EXPECT_GE(runs, 2);
  }
#endif
}

// Standard error is compared whole here: the message, then the usage of the subcommand if one was
// recognised, and otherwise the top usage. For x.d88 --json list it is the usage of list, although
// the word comes last. The D88 files named do not exist, so the refusal has to come before any
// attempt to open them.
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
       std::string("talvenrode: -o is not an option of list; it goes after insert, patch create, "
                   "patch apply, patch rebase, dat, text dump or text insert\n") +
           kListUsage},
      {{"-C", "dir", "list", "x.d88"},
       std::string("talvenrode: -C is not an option of list; it goes after extract, insert or "
                   "patch create\n") +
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
       std::string("talvenrode: no such subcommand: extra of talvenrode list\n") +
           "Usage: talvenrode help [SUBCOMMAND]...\n"},
      {{"help", "patch", "aply"},
       std::string("talvenrode: no such subcommand: aply of talvenrode patch; did you mean: "
                   "talvenrode help patch apply\n") +
           "Usage: talvenrode help [SUBCOMMAND]...\n"},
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
    // The empty tree shows that a refused command line creates nothing, neither an output file nor
    // a directory.
    expect_tree(tree_of(work()), {});
  }
}

// ---- Input ----------------------------------------------------------------------------

TEST_F(ToolkitTest, InputThatIsPlainlyNotAD88FileIsRefused) {
  // One bad input with the message it must get. The message is the same for all the subcommands
  // tried below, so it is stored once with the input.
  struct Case {
    std::string what, path, err;
    RunOptions options;  // how standard input is connected
  };
  const auto refused = [](const std::string& path, const std::string& why) {
    return "talvenrode: " + native(path) + " is not a D88 file: " + why + "\n";
  };
  // The system's own wording is taken from strerror, so the test does not depend on how a
  // platform's C library phrases the error.
  const auto cannot_open = [](const std::string& path, int error) {
    return "talvenrode: cannot open " + native(path) + ": " + std::strerror(error) + "\n";
  };
  const std::string shorter = "it is shorter than one image header (688 bytes)";
  // The inputs are put outside the working directory, whose tree must still be empty after each
  // run.
  const std::string missing = (temp_.path() / "missing.d88").u8string();
  std::vector<Case> cases = {{"missing", missing, cannot_open(missing, ENOENT), {}}};
  // The first two are too short to hold a header, 687 bytes being one less than needed. The other
  // two are built images whose header records an impossible size, so the refusal must come from
  // that field and not from the length of the file. The size is read as signed, which is why the
  // last one is reported as a negative number.
  const struct {
    const char* what;
    Bytes bytes;
    std::string why;
  } files[] = {
      {"empty", {}, shorter},
      {"short", Bytes(687, 0), shorter},
      {"small", GameDiskBuilder().image().disk_size(687).build(),
       "its first image records a size of 687 bytes, less than one image header (688 bytes)"},
      {"negative", GameDiskBuilder().image().disk_size(-1954922115).build(),
       "its first image records a size of -1,954,922,115 bytes, less than one image header (688 "
       "bytes)"},
  };
  for (const auto& file : files) {
    const fs::path path = temp_.path() / (std::string(file.what) + ".d88");
    ASSERT_TRUE(d88test::write_file(path, file.bytes));
    cases.push_back({file.what, path.u8string(), refused(path.u8string(), file.why), {}});
    // The same bytes are also sent through a pipe. The reason must not change, but the message
    // then says "standard input" and has no path to show.
    RunOptions piped;
    piped.input = std::string(file.bytes.begin(), file.bytes.end());
    cases.push_back({std::string(file.what) + " through a pipe", "-",
                     "talvenrode: standard input is not a D88 file: " + file.why + "\n", piped});
  }
  // A FIFO (with no writer, which must not hold the open up) or a device is read as it
  // comes, and gives nothing.
  for (const UnreadableInput& other : unreadable_inputs(temp_.path())) {
    // A directory gets a reason of its own. The others are read and give no bytes, so they are
    // refused just as an empty file is.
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
    // The refusal must be the same from commands that only read and from those that would write.
    // For extract and insert, the empty tree below also shows that out and out.d88 are not created
    // before the input has been checked.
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
  // 3,000 bytes take three sectors of 1,024 bytes, the last one only partly filled. With R1 and R2
  // left, 2 * 1,024 = 2,048 bytes can be read, which is the number in the warning and the length
  // of the file expected. A record is 1,040 bytes: a sector header of 16 and the data.
  const Bytes file = d88test::pattern(3000, 7);
  // The catalogue goes first, so that cutting the last three records of track 0 leaves
  // R1 and R2 of the file.
  const Bytes whole =
      GameDiskBuilder().tracks(1).file(0, 0, 0, file).image().write_first(79).build();
  std::vector<Bytes> many;
  Tree first_64;
  // Makes one image more than the 64 that are read. Each has its own disk number and a file filled
  // with its index, so an image skipped or read twice would show in the tree. The last one, i =
  // 64, is left out of the expected tree.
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
      // A name that ends in a slash stands for a directory in a Tree and has no bytes. For i = 12
      // the two entries are out/012/ and out/012/FILE12000.
      first_64["out/" + std::string(directory) + "/"] = {};
      first_64["out/" + std::string(directory) + "/FILE" + std::to_string(i) + "000"] = f;
    }
  }
  first_64["out/"] = {};

  // In err, <input> stands for the name of the input, which depends on whether the case is run
  // from the file or through the pipe. Status 3 goes with a file that could be read only in part
  // and is still written.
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
      // The cases all extract to out, so files left by the one before would be in the way and
      // would appear in the tree compared.
      clear_work();
      const CommandResult result = piped ? run_piped({"extract", "-", "-C", "out"}, c.d88)
                                         : run({"extract", input(), "-C", "out"});
      std::string err = c.err;
      const std::size_t at = err.find("<input>");
      // Replaces the 7 characters of <input>, once, as no message here holds it twice. A case
      // without a warning has nothing to replace.
      if (at != std::string::npos) err.replace(at, 7, piped ? "standard input" : native(input()));
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, console_text(err));
      expect_tree(tree_of(work()), c.tree);
    }
  }
}

// Each command is run twice, with the path in place of <in> and then with "-" and the same bytes
// on standard input. No expected output is written down: the run from the file is the reference,
// and only the name of the input may differ.
TEST_F(ToolkitTest, StandardInputGivesWhatTheFileGives) {
  const Mixed mixed;
  write_input(mixed.d88);
  // For diff, the other side: the first image of the input, changed in one byte.
  const std::string other = (temp_.path() / "other.d88").u8string();
  Bytes changed(mixed.d88.begin(), mixed.d88.begin() + static_cast<long>(mixed.first_size));
  // Inverting all the bits changes the byte whatever its value, so diff is sure to have a
  // difference to report.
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
    // A command must contain <in> once, or there is nothing for this iterator to point at. It
    // stays valid when the element is assigned, so it serves for the path first and for "-"
    // afterwards; args is a copy, and the table keeps its placeholder.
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
      // Every mention of the path is replaced, as a message or a listing may name the input more
      // than once. The loop ends because the new text does not contain the path.
      for (std::size_t at; (at = text->find(native(input()))) != std::string::npos;) {
        text->replace(at, native(input()).size(), "standard input");
      }
    }
    EXPECT_EQ(from_pipe.err, err);
    // This looks at the second argument only, so --json has to stand directly after the subcommand
    // in the table. The output is compared as parsed JSON, where the path is free of escapes such
    // as doubled backslashes and can be matched as a whole value. Only top-level values are
    // renamed.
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
    // Covers the files written as well: map.svg and the extracted files must be the same whichever
    // way the input came.
    expect_tree(tree_of(work()), file_tree);
  }
}

// The file and the pipe hold the same bytes. The allowed form, with one side from standard input,
// therefore has to find no difference: status 0 and nothing printed.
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
    // The edited file is made again for each case because clear_work has just removed it. It gives
    // insert a real change to write, so the outputs compared are more than plain copies.
    fs::create_directory(work() / "000");
    ASSERT_TRUE(d88test::write_file(work() / "000" / "FILE001A", edited));
    const Bytes d88 = d88test::concat({sample.d88, Bytes(c.trailing, 0xE5)});
    write_input(d88);
    // A file given by its path has no such limit: this run must succeed even in the case that the
    // pipe refuses. Its output is what the piped run has to match.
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

// With --flat, a file of the disk would be written to the very name that standard input is
// redirected from. The program has no path to compare, yet must see that the two are the same
// file. The other two files are still extracted, the D88 file keeps its bytes, and the run exits
// with 1.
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

// ---- Paths ----------------------------------------------------------------------------

TEST_F(ToolkitTest, NonAsciiPathsWork) {
  // No Western code page holds these names, so on Windows only the wide-character
  // command line and file API reach them.
  const fs::path folder = temp_.path() / fs::u8path(u8"ディスク");
  // The image is first written under a plain name and then copied here, so the program under test
  // is what has to cope with the name.
  const fs::path d88 = folder / fs::u8path(u8"冬の城.d88");
  const std::string output = u8"展開先/新しい/深い";
  fs::create_directory(folder);
  // The second entry refers to 4 bytes that the image does not hold. It is there to bring out a
  // warning, so that the non-ASCII output path is tested in a message as well as in the file
  // system.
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
  // Parsing without exceptions turns malformed output into a discarded value, so the assertion can
  // show the text instead of the test ending on a throw.
  const Json got = Json::parse(listed.out, nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << listed.out;
  EXPECT_EQ(got.value("file", ""), d88.u8string());
}

// Paths are typed here with forward slashes on every platform, from the root for the input and as
// ./out for the output. Both must be taken as paths, not as options, and the messages must not mix
// two kinds of separator.
TEST_F(ToolkitTest, PathsAreShownWithOneSeparatorEach) {
  const Mixed mixed;
  write_input(mixed.d88);
  const std::string rooted = from_the_root(input());
  ASSERT_EQ(rooted.front(), '/');
  const CommandResult listed = run({"list", rooted, "--image", "2"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const CommandResult result = run({"extract", rooted, "-C", "./out"});
  EXPECT_EQ(result.status, 3);
  // The disk names contain bytes that a terminal would act on or that would confuse the quoting.
  // They are expected as visible text: ESC as \x1b, BEL as \x07, and a quote or a backslash with a
  // backslash before it.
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
      // run_command is called directly because the program varies: the last case starts a second
      // binary, which takes the D88 file with no subcommand.
      const CommandResult result = run_command(c.program, c.args, work(), gone);
      // 141 is 128 + 13, the number of SIGPIPE.
      EXPECT_EQ(result.status, 141);  // as a POSIX shell reports SIGPIPE
      EXPECT_EQ(result.err, "");
    }
  }
}

}  // namespace
