// The bash completion of talvenrode, run in bash as bash runs it at a prompt.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A multiset leaves the order out of the comparison but still counts repeats, so a word offered
// twice is a failure. The attribute is for builds without the completion, where the test body that
// calls this is left out.
[[maybe_unused]] std::multiset<std::string> sorted_lines(const std::string& text) {
  std::multiset<std::string> lines;
  // Splits at line breaks, with or without one at the end: "a\nb" and "a\nb\n" both give a and b.
  // An empty line inside the text is kept as an empty string.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // For a last line with no break, end is npos, and substr cuts the huge length down to what is
    // left.
    lines.insert(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(BashCompletion, OffersWhatTheCommandLineTakes) {
#if !defined(TALVENRODE_COMPLETION_PATH)
  GTEST_SKIP() << "the completion is made for bash, where the build runs; not this build";
#else
  // GTEST_SKIP returns from the test, so nothing below runs without bash.
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  TempDir temp;
  // Both directory names begin with d, so completing "d" must offer the two of them.
  fs::create_directory(temp.path() / "disks");
  fs::create_directory(temp.path() / "done");
  ASSERT_TRUE(
      d88test::write_file(temp.path() / "game.d88", d88test::GameDiskBuilder()
                                                        .file(0, 0, 0, d88test::pattern(10, 1))
                                                        .file(0x1A, 0, 1, {7})
                                                        .build()));
  // The extension is in capitals to show that patches are found whatever its case. The file is
  // empty, since its name is enough to be offered.
  ASSERT_TRUE(d88test::write_file(temp.path() / "fix.BPS", {}));
  // Neither a D88 file nor a patch: it is expected where no such file fits the word, as for "n"
  // after --against, and is left out of the other lists.
  ASSERT_TRUE(d88test::write_file(temp.path() / "notes.txt", {}));
  // Each case is the words after talvenrode and the full set of words to be offered, so an extra
  // word fails as surely as a missing one.
  const struct {
    std::vector<std::string> words;  // the last is the one being completed
    std::string offered;             // COMPREPLY, one per line
  } cases[] = {
      {{""}, "list\nextract\ninsert\nmap\ndiff\npatch\nverify\ndat\ntext\nhelp\n"},
      {{"ex"}, "extract\n"},
      {{"--"}, "--help\n--version\n"},
      {{"help", "in"}, "insert\n"},
      {{"list", "g"}, "game.d88\n"},
      // D88 files and patches first, with the directories; any file where there is none.
      {{"list", ""}, "game.d88\ndisks\ndone\n"},
      {{"patch", "info", ""}, "fix.BPS\ndisks\ndone\n"},
      {{"patch", "apply", ""}, "game.d88\nfix.BPS\ndisks\ndone\n"},
      {{"patch", "create", "game.d88", "-o", ""}, "fix.BPS\ndisks\ndone\n"},
      {{"map", "game.d88", "--against", "n"}, "notes.txt\n"},
      // After extract's D88 file, the names and paths of its files.
      {{"extract", ""}, "game.d88\ndisks\ndone\n"},
      {{"extract", "game.d88", ""}, "FILE0000\n000/FILE0000\nFILE001A\n000/FILE001A\n"},
      {{"extract", "-C", "done", "game.d88", "FILE001A", "0"}, "000/FILE0000\n000/FILE001A\n"},
      {{"extract", "none.d88", ""}, "game.d88\ndisks\ndone\n"},
      {{"list", "game.d88", "--"}, "--help\n--json\n--image\n"},
      {{"list", "game.d88", "--image", ""}, ""},
      {{"extract", "game.d88", "-"}, "-h\n--help\n-C\n--flat\n-k\n--keep-old-files\n--overwrite\n"},
      {{"extract", "game.d88", "-C", "d"}, "disks\ndone\n"},
      {{"insert", "game.d88", "--d"}, "--dry-run\n"},
      {{"insert", "game.d88", "-o", "ga"}, "game.d88\n"},
      {{"map", "game.d88", "--"}, "--help\n--image\n--json\n--svg\n--against\n--color\n"},
      {{"map", "game.d88", "--color", ""}, "auto\nalways\nnever\n"},
      {{"map", "game.d88", "--color", "n"}, "never\n"},
      {{"map", "game.d88", "--svg", "d"}, "disks\ndone\n"},
      {{"diff", "game.d88", "g"}, "game.d88\n"},
      {{"diff", "--"}, "--help\n--json\n"},
      {{"patch", ""}, "create\napply\nrebase\ninfo\n"},
      {{"patch", "create", "game.d88", "--re"}, "--relocate\n--reserve\n"},
      {{"patch", "apply", "game.d88", "g"}, "game.d88\n"},
      {{"patch", "info", "--"}, "--help\n--json\n"},
  };
  for (const auto& c : cases) {
    std::string line = "talvenrode";
    // Becomes the elements of COMP_WORDS, with the command itself as word 0. COMP_CWORD is then
    // the index of the last: for "list" and an empty word the array has three elements and the
    // index is 2.
    std::string words = "talvenrode";
    for (const std::string& word : c.words) {
      line += " " + word;
      // The quotes keep an empty word as an element of its own; without them it would vanish and
      // the word before it would be completed. A word holding a single quote would break the
      // script.
      words += " '" + word + "'";
    }
    SCOPED_TRACE(line);
    // The names come from the talvenrode the line names, found on the path.
    const std::string script = "PATH='" + fs::path(TALVENRODE_PATH).parent_path().string() +
                               "':\"$PATH\"\nsource '" + TALVENRODE_COMPLETION_PATH +
                               "'\n"
                               "COMP_WORDS=(" +
                               words +
                               ")\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_talvenrode\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // Runs in the temporary directory, because the file names offered are relative to where bash
    // stands.
    const CommandResult result = run_command("/bin/bash", {"-c", script}, temp.path());
    EXPECT_EQ(result.status, 0);
    // Anything the completion prints as an error would land in the user's prompt, so even a
    // correct list fails with it.
    EXPECT_EQ(result.err, "");
    // printf prints one empty line for no words at all; files come in the directory's order.
    EXPECT_EQ(sorted_lines(result.out == "\n" ? "" : result.out), sorted_lines(c.offered));
  }
#endif
}

}  // namespace
