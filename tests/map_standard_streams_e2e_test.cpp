// End-to-end tests of talvenrode map where standard input or output is more than a file:
// named twice, and a terminal.

#include <gtest/gtest.h>

#include <string>

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "tests/command_test.h"
#include "tests/six_file_disk.h"

namespace {

// Runs the map command through CommandTest and compares its exit status, output and error text
// exactly. One test pipes a disk in and names it twice on the command line; the other takes the
// SVG captured without a terminal as the yardstick for the same command writing to one.
class MapStandardStreamsTest : public CommandTest {
 protected:
  MapStandardStreamsTest() : CommandTest(TALVENRODE_PATH) {}
};

TEST_F(MapStandardStreamsTest, StandardInputIsNotBothTheD88FileAndTheOneComparedWith) {
  const CommandResult result =
      run_piped({"map", "-", "--against", "-"}, six_file_disk::game_disk().build());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text("talvenrode: standard input cannot be both the D88 file "
                                     "and the one it is compared with\n"));
}

TEST_F(MapStandardStreamsTest, AnSvgMayGoToATerminal) {
#if defined(_WIN32)
  GTEST_SKIP() << "a POSIX pseudo-terminal drives this";
#else
  write_input(six_file_disk::game_disk().build());
  const std::string svg = run({"map", input(), "--svg", "-"}).out;
  // The first run's status is not looked at, so this keeps an empty capture from becoming the
  // yardstick.
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
  RunOptions terminal;
  terminal.output_terminal = true;
  const CommandResult result = run({"map", input(), "--svg", "-"}, terminal);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string crlf;  // as the terminal ends lines
  // Two lines "a" and "b" must come back as a, CR, LF, b, CR, LF.
  for (const char c : svg) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(result.out, crlf);
#endif
}

}  // namespace
