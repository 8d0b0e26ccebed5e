// End-to-end tests of how patch apply and patch info read a patch named "-": a terminal on
// standard input is never waited on, as a D88 file's is not.

#include <gtest/gtest.h>

#include <string>

#include "tests/command_test.h"
#include "tests/six_file_disk.h"

namespace {

class PatchInputTest : public CommandTest {
 protected:
  PatchInputTest() : CommandTest(TALVENRODE_PATH, "") {}
};

#if !defined(_WIN32)
TEST_F(PatchInputTest, ATerminalOnStandardInputIsNoPatch) {
  write("game.d88", six_file_disk::game_disk().build());
  RunOptions terminal;
  terminal.input_terminal = true;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"patch", "info", "-"},
           {"patch", "apply", "game.d88", "-", "-n"},
           {"patch", "apply", "game.d88", "-", "-o", "out.d88"}}) {
    SCOPED_TRACE(args.back());
    const CommandResult result = run(args, terminal);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::string nothing = args.size() == 5 ? "talvenrode: nothing written\n"
                                                 : "talvenrode: nothing written to out.d88\n";
    EXPECT_EQ(result.err, "talvenrode: cannot read standard input: it is a terminal\n" +
                              (args[1] == "info" ? std::string() : nothing));
    EXPECT_FALSE(std::filesystem::exists(at("out.d88")));
  }
}
#endif

}  // namespace
