// End-to-end tests of standard output opened on a file the command reads, as after
// `1<>game.d88`: every command refuses it before it reads anything, and the file stays as
// it was, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_patch/game_patch.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/tree.h"
#include "tests/command_test.h"
#include "tests/expect_tree.h"
#include "tests/message_text.h"
#include "tests/six_file_disk.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::pattern;
using d88test::tree_of;
using namespace six_file_disk;

// Runs the three command-line programs with standard output opened on one of their own inputs,
// then checks the exit status, the exact error text and the whole working directory. Each row of
// the table takes the same path: write_inputs lays the files out afresh, tree_of records them,
// run_command runs the program, and expect_tree compares what is left. The two disks below differ
// in one file, so new.d88, the patch and the edited file under work/ describe the same edit. A
// second test holds the other side: an output that merely resembles an input must not be refused.
const Bytes kGame = game_disk().build();
// Slot 3 holds 90 new bytes in place of its first 100, at the same track and offset. These are the
// bytes of work/000/FILE0003 too, so inserting that file into kGame has to give exactly this disk;
// the last test relies on it.
const Bytes kEdited = game_disk().file(3, 4, 0x08, pattern(90, 40)).build();

// A failure is recorded with EXPECT_EQ because the ASSERT macros return without a value and cannot
// be used in a function that returns one. The test then goes on with whatever `made` holds.
Bytes game_patch(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch made;
  EXPECT_EQ(
      talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made),
      0);
  return made.patch;
}

class StandardOutputTest : public CommandTest {
 protected:
  StandardOutputTest() : CommandTest(TALVENRODE_PATH, "") {}

  /// game.d88, new.d88 (its file 3 edited), game.bps from one to the other, the edited
  /// file below work/ as extract lays it out, link.d88, another name of game.d88, and
  /// game.tbl, game.txt and game.dat, a table, a script and a DAT, read by name only.
  void write_inputs() {
    // The directory has to be emptied before each layout: fs::create_hard_link throws if link.d88
    // is still there, and a file left by one case would show up in the tree of the next.
    clear_work();
    write("game.d88", kGame);
    write("new.d88", kEdited);
    write("game.bps", game_patch(kGame, kEdited));
    // The path follows what extract writes, image directory then slot name, so insert and patch
    // create -C take these 90 bytes as the edit of slot 3.
    write("work/000/FILE0003", pattern(90, 40));
    // A hard link is a second name for one file, so a check that compared paths would miss it.
    // game.d88 must already exist here, since the link needs a file to refer to.
    fs::create_hard_link(at("game.d88"), at("link.d88"));
    // These three can stay empty because the expected errors concern only where standard output
    // goes. A message about their contents would mean that the command had parsed them before
    // checking its output.
    write("game.tbl", {});
    write("game.txt", {});
    write("game.dat", {});
  }
};

const std::string kD88 = "it is the D88 file being read\n";
const std::string kPatch = "it is the patch being read\n";
// The opening of talvenrode's own refusals. d88info puts its own name in front and the classic
// extractor words it differently, so their rows spell the whole message out.
const std::string kRefused = "talvenrode: will not overwrite standard output: ";

TEST_F(StandardOutputTest, IsRefusedWhereItIsAFileBeingRead) {
  // Two messages are expected here: the refusal, then a line saying that nothing was written. The
  // string stops after the second program name, and each row adds the rest, naming either standard
  // output or the -o file.
  const std::string edited =
      kRefused + "it is work/000/FILE0003, an edited file being read\ntalvenrode: ";
  // Rows cover both output that carries the result (-o -) and output that carries only a summary
  // or nothing at all, since opening the file is already enough to be refused. Where -o also names
  // the input, the refusal expected is still the one for standard output. The status is 1 except
  // for diff and verify, which report trouble with 2.
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string onto;  // the file standard output is opened on
    std::string err;
    int status;
    // Empty for the rows that leave it out, which then run with no input file set. The rows that
    // set it pass - as an argument, so the file being read is known only through the open standard
    // input.
    std::string in = "";  // the file standard input reads
  } cases[] = {
      {"list", TALVENRODE_PATH, {"list", "game.d88"}, "game.d88", kRefused + kD88, 1},
      {"list of standard input",
       TALVENRODE_PATH,
       {"list", "-"},
       "game.d88",
       kRefused + kD88,
       1,
       "game.d88"},
      {"list by another name",
       TALVENRODE_PATH,
       {"list", "game.d88"},
       "link.d88",
       kRefused + kD88,
       1},
      {"extract, which prints nothing",
       TALVENRODE_PATH,
       {"extract", "game.d88", "-C", "out"},
       "game.d88",
       kRefused + kD88,
       1},
      {"insert -o -",
       TALVENRODE_PATH,
       {"insert", "game.d88", "-C", "work", "-o", "-"},
       "game.d88",
       kRefused + kD88,
       1},
      {"insert -o - over an edited file",
       TALVENRODE_PATH,
       {"insert", "game.d88", "-C", "work", "-o", "-"},
       "work/000/FILE0003",
       edited + "nothing written to standard output\n",
       1},
      {"insert's summary over an edited file",
       TALVENRODE_PATH,
       {"insert", "game.d88", "-C", "work", "-o", "out.d88"},
       "work/000/FILE0003",
       edited + "nothing written to out.d88\n",
       1},
      {"insert's summary, -o naming the input",
       TALVENRODE_PATH,
       {"insert", "game.d88", "-C", "work", "-o", "game.d88"},
       "game.d88",
       kRefused + kD88,
       1},
      {"map", TALVENRODE_PATH, {"map", "game.d88"}, "game.d88", kRefused + kD88, 1},
      {"map --svg -",
       TALVENRODE_PATH,
       {"map", "game.d88", "--svg", "-"},
       "game.d88",
       kRefused + kD88,
       1},
      {"diff, the first",
       TALVENRODE_PATH,
       {"diff", "game.d88", "new.d88"},
       "game.d88",
       kRefused + kD88,
       2},
      {"diff, the second",
       TALVENRODE_PATH,
       {"diff", "game.d88", "new.d88", "--json"},
       "new.d88",
       kRefused + kD88,
       2},
      {"patch create -o -, the original",
       TALVENRODE_PATH,
       {"patch", "create", "game.d88", "new.d88", "-o", "-"},
       "game.d88",
       kRefused + kD88,
       1},
      {"patch create -o -, the modified file",
       TALVENRODE_PATH,
       {"patch", "create", "game.d88", "new.d88", "-o", "-"},
       "new.d88",
       kRefused + kD88,
       1},
      {"patch create -C -o -, an edited file",
       TALVENRODE_PATH,
       {"patch", "create", "game.d88", "-C", "work", "-o", "-"},
       "work/000/FILE0003",
       edited + "nothing written to standard output\n",
       1},
      {"patch apply -o -, the D88 file",
       TALVENRODE_PATH,
       {"patch", "apply", "game.d88", "game.bps", "-o", "-"},
       "game.d88",
       kRefused + kD88,
       1},
      {"patch apply -o -, the patch",
       TALVENRODE_PATH,
       {"patch", "apply", "game.d88", "game.bps", "-o", "-"},
       "game.bps",
       kRefused + kPatch,
       1},
      {"patch apply's summary, -o naming the input",
       TALVENRODE_PATH,
       {"patch", "apply", "game.d88", "game.bps", "-o", "game.d88"},
       "game.d88",
       kRefused + kD88,
       1},
      {"patch apply of a patch read from standard input",
       TALVENRODE_PATH,
       {"patch", "apply", "game.d88", "-", "-o", "out.d88"},
       "game.bps",
       kRefused + kPatch,
       1,
       "game.bps"},
      {"patch info",
       TALVENRODE_PATH,
       {"patch", "info", "game.bps"},
       "game.bps",
       kRefused + kPatch,
       1},
      {"text dump", TALVENRODE_PATH, {"text", "dump", "game.d88"}, "game.d88", kRefused + kD88, 1},
      {"text dump, a table",
       TALVENRODE_PATH,
       {"text", "dump", "game.d88", "--table", "game.tbl"},
       "game.tbl",
       kRefused + "it is a table being read\n",
       1},
      {"text insert -o -, the D88 file",
       TALVENRODE_PATH,
       {"text", "insert", "game.d88", "game.txt", "-o", "-"},
       "game.d88",
       kRefused + kD88,
       1},
      {"text insert's summary, the script",
       TALVENRODE_PATH,
       {"text", "insert", "game.d88", "game.txt", "-o", "out.d88"},
       "game.txt",
       kRefused + "it is the script being read\n",
       1},
      {"text insert -o -, a table",
       TALVENRODE_PATH,
       {"text", "insert", "game.d88", "game.txt", "--table", "game.tbl", "-o", "-"},
       "game.tbl",
       kRefused + "it is a table being read\n",
       1},
      {"verify, the D88 file",
       TALVENRODE_PATH,
       {"verify", "game.d88", "--dat", "game.dat"},
       "game.d88",
       kRefused + kD88,
       2},
      {"verify, the DAT",
       TALVENRODE_PATH,
       {"verify", "game.d88", "new.d88", "--dat", "game.dat"},
       "game.dat",
       kRefused + "it is a DAT being read\n",
       2},
      {"dat -o -",
       TALVENRODE_PATH,
       {"dat", "game.d88", "new.d88", "-o", "-"},
       "new.d88",
       kRefused + kD88,
       1},
      {"d88info",
       D88INFO_PATH,
       {"game.d88"},
       "game.d88",
       "d88info: will not overwrite standard output: " + kD88,
       1},
      {"d88info of a track",
       D88INFO_PATH,
       {"game.d88", "0", "79"},
       "link.d88",
       "d88info: will not overwrite standard output: " + kD88,
       1},
      {"the classic extractor",
       TALVENRODE_EXTRACT_PATH,
       {"game.d88"},
       "game.d88",
       "talvenrode-extract: cannot write standard output: " + kD88,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_inputs();
    // Taken after the inputs are written and before the program starts, so the comparison at the
    // end catches a changed byte in any input as well as a stray out/ or out.d88.
    const d88test::Tree before = tree_of(work());
    RunOptions how;
    how.output_onto = at(c.onto);
    if (!c.in.empty()) how.input_file = at(c.in);
    // The program comes from the row, unlike in the test below, because d88info and the classic
    // extractor are separate binaries.
    const CommandResult result = run_command(c.program, c.args, work(), how);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, console_message(c.err));
    expect_tree(tree_of(work()), before);
  }
}

// Only a file that holds bytes can be written over: a terminal, a character device and a
// file under -C that is not read are other files than the inputs, however alike they look.
TEST_F(StandardOutputTest, IsWrittenWhereItHoldsNothingRead) {
  write_inputs();
  write("work/notes.txt", {});
  RunOptions notes;
  // notes.txt lies under the -C directory but is no slot's file, so it is not an input and may
  // take the summary. Refusing everything below work/ would fail here.
  notes.output_onto = at("work/notes.txt");
  CommandResult result = run({"insert", "game.d88", "-C", "work", "-o", "out.d88"}, notes);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The output is compared as well as the status, to show that the insert really ran and picked up
  // the edit of slot 3.
  EXPECT_EQ(read("out.d88"), kEdited);
#if !defined(_WIN32)
  // The same terminal, and the null device, on both sides.
  RunOptions terminal;
  // Input and output are both terminals here, yet the error has to be that a terminal cannot be
  // read, not that standard output would be overwritten.
  terminal.input_terminal = true;
  terminal.output_terminal = true;
  result = run({"list", "-"}, terminal);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "talvenrode: cannot read standard input: it is a terminal\n");
  // /dev/null is one device on both sides, but it holds no bytes to lose. Reading it gives zero
  // bytes, so the command must get as far as finding the input shorter than the 688-byte header.
  RunOptions null;
  null.input_file = "/dev/null";
  null.output_file = "/dev/null";
  result = run({"list", "-"}, null);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "talvenrode: standard input is not a D88 file: it is shorter than one image header "
            "(688 bytes)\n");
#endif
}

}  // namespace
