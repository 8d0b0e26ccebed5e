// End-to-end tests of `talvenrode text dump` and `text insert`: the real binary in a fresh
// directory, in the loop a translator runs (dump, edit, insert, extract), compared by
// exact bytes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "tests/command_test.h"
#include "tests/message_text.h"
#include "tests/text_fixture.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using namespace text_fixture;

// Drives the loop of dump, edit, insert and extract, and works out the expected results from the
// fixture's strings rather than from the program. dumped_script rebuilds the script from kStrings
// with budget_of and crc_of, replaced plays the translator's edit, and the tests compare the
// program's files with these byte for byte. The CRC-32 in an entry ties it to the bytes it was
// dumped from, so an edited script goes back into the same disk even after an earlier insert has
// written another. TextTest writes a new game.d88 for each test.
std::string crc_of(const Bytes& bytes) {
  const auto crc = static_cast<unsigned>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  // Eight digits and the terminating null. The width pads with zeros, so a CRC of 0x1A2B is
  // written as 00001A2B, which keeps the field the same length in every entry.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

/// The bytes of a string's budget: it and its end byte.
Bytes budget_of(const PlacedString& s) {
  Bytes bytes = s.bytes();
  // The end byte counts towards the budget and the CRC. The first string has a budget of 29: 28
  // bytes of text and its 0x00. A string without an end byte has a budget of just its own length.
  if (s.ends) bytes.push_back(0x00);
  return bytes;
}

/// The script text dump writes of the text disk.
std::string dumped_script() {
  std::string script = "<@ talvenrode text 1>\n";
  for (const PlacedString& s : kStrings) {
    // An offset of up to four hex digits takes seven bytes with 0x and the null, as in 0x0100.
    char offset[8];
    std::snprintf(offset, sizeof offset, "0x%04X", s.offset);
    script += std::string("\n<@ 000/FILE0000 ") + offset +
              " budget=" + std::to_string(budget_of(s).size()) +
              " end=" + (s.ends ? "00" : "none") + " crc32=" + crc_of(budget_of(s)) + ">\n" +
              s.text + "\n";
  }
  return script;
}

// Only the first occurrence is replaced, so callers pass text that is unique or comes first. If it
// is not there the test is marked failed and the text is returned unchanged; calling replace with
// npos would throw instead and hide the message.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class TextTest : public CommandTest {
 protected:
  // The disk is written in the constructor, which runs again for each test, so a test may
  // overwrite game.d88 without affecting the others.
  TextTest() : CommandTest(TALVENRODE_PATH) { write("game.d88", text_disk().build()); }
  void write_text(const std::string& path, const std::string& text) { write(path, bytes_of(text)); }
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

TEST_F(TextTest, DumpsTheRunsOfTheFilesAskedFor) {
  write_text("bad.tbl", "10=a\n!11=kanji\n");
  write_text("kana.tbl", "10=a\n");
  const Case runs[] = {
      {"every file", {"text", "dump", "game.d88"}, dumped_script(), "", 0},
      {"by name and path, of no text",
       {"text", "dump", "game.d88", "file0001", "000/FILE0001"},
       "<@ talvenrode text 1>\n",
       "",
       0},
      {"a name no slot has",
       {"text", "dump", "game.d88", "FILE0009"},
       "",
       "talvenrode: FILE0009: no used slot of game.d88 has this name\n",
       1},
      {"a table that cannot be read",
       {"text", "dump", "game.d88", "--table", "bad.tbl"},
       "",
       "talvenrode: bad.tbl:2: table switching (!) is not read\n",
       1},
      {"onto the D88 file",
       {"text", "dump", "game.d88", "-o", "game.d88"},
       "",
       "talvenrode: will not overwrite game.d88: it is the D88 file being read\n",
       1},
      {"onto its table",
       {"text", "dump", "game.d88", "--table", "kana.tbl", "-o", "kana.tbl"},
       "",
       "talvenrode: will not overwrite kana.tbl: it is a table being read\n",
       1},
  };
  for (const Case& r : runs) {
    SCOPED_TRACE(r.name);
    const CommandResult result = run(r.args);
    // The script is compared exactly as it comes out; only the messages on standard error go
    // through console_message.
    EXPECT_EQ(result.out, r.out);
    EXPECT_EQ(result.err, console_message(r.err));
    EXPECT_EQ(result.status, r.status);
  }
  // The last two rows pointed -o at files being read, so both must still hold what they held
  // before the runs.
  EXPECT_EQ(read("game.d88"), text_disk().build());
  EXPECT_EQ(text_of(read("kana.tbl")), "10=a\n");
}

TEST_F(TextTest, DumpsToAFileAndAsJson) {
  const CommandResult result = run({"text", "dump", "game.d88", "-o", "script.txt"});
  EXPECT_EQ(result.out, console_message("wrote script.txt: 5 entries of 2 files\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(text_of(read("script.txt")), dumped_script());
  const CommandResult json = run({"text", "dump", "game.d88", "000/FILE0000", "--json"});
  EXPECT_EQ(json.status, 0);
  // JSON gives the offset in decimal, 256 for the script's 0x0100, while the CRC stays a hex
  // string. The expected text stops inside the first string, so what follows it is not checked
  // here.
  const std::string start =
      "[\n"
      "  {\n"
      "    \"path\": \"000/FILE0000\",\n"
      "    \"offset\": 256,\n"
      "    \"budget\": 29,\n"
      "    \"end\": \"00\",\n"
      "    \"crc32\": \"" +
      crc_of(budget_of(kStrings[0])) +
      "\",\n"
      "    \"text\": \"タルヴェンローデへ";
  // If the output is shorter than the expected start, substr returns what there is and the
  // comparison fails without throwing.
  EXPECT_EQ(json.out.substr(0, start.size()), start);
}

// Each entry's text is encoded again and must give the bytes it was decoded from; that is what
// lets all five count as unchanged. Any loss on the way through UTF-8 would show as a changed
// entry or a differing disk.
TEST_F(TextTest, TheUneditedScriptGivesTheD88FileByteForByte) {
  ASSERT_EQ(run({"text", "dump", "game.d88", "-o", "script.txt"}).status, 0);
  const CommandResult result = run({"text", "insert", "game.d88", "script.txt", "-o", "out.d88"});
  EXPECT_EQ(result.out,
            console_message("wrote out.d88: 0 entries changed in 0 files, 5 unchanged\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole disk images.
  EXPECT_TRUE(read("out.d88") == read("game.d88"));
}

TEST_F(TextTest, AnEditedEntryExtractsWithExactlyItsBytesChanged) {
  ASSERT_EQ(run({"text", "dump", "game.d88", "-o", "script.txt"}).status, 0);
  // ようこそ！ in place of the first string, and the last, which has no end byte, shorter
  const std::string script =
      replaced(replaced(text_of(read("script.txt")), kStrings[0].text, "ようこそ！\n<<1>"),
               kStrings[4].text, "剣");
  write_text("script.txt", script);
  const CommandResult result = run({"text", "insert", "game.d88", "script.txt", "-o", "out.d88"});
  EXPECT_EQ(result.out,
            console_message("000/FILE0000 at 0x0100: written (budget 29 bytes)\n"
                            "000/FILE0000 at 0x0500: written (budget 16 bytes)\n"
                            "wrote out.d88: 2 entries changed in 1 file, 3 unchanged\n"));
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(run({"extract", "out.d88", "-C", "x"}).status, 0);
  // Starts as the original file and has just the two edited ranges overwritten, so a stray change
  // anywhere else in the file fails the comparison too.
  Bytes expected = text_file();
  // ようこそ！<1> then its 0x00, padded with it
  const Bytes first = padded(sjis("\x82\xE6\x82\xA4\x82\xB1\x82\xBB\x81I<1>"), 29, 0x00);
  // The edit takes 13 bytes: ten for five Shift_JIS characters and three for <1>. The line break
  // in the script adds no byte, and << stands for a single <. The other 16 bytes of the 29 are
  // 0x00, the first of them being the end byte.
  std::copy(first.begin(), first.end(), expected.begin() + 0x0100);
  // 剣, padded with spaces: it has no end byte
  const Bytes last = padded(sjis("\x8C\x95"), 16, 0x20);
  // One character takes two bytes, leaving 14 spaces to fill the budget of 16. Zeros would be
  // wrong here, as this string is not ended by a 0x00.
  std::copy(last.begin(), last.end(), expected.begin() + 0x0500);
  const Bytes got = read("x/000/FILE0000");
  EXPECT_TRUE(got == expected) << d88test::byte_differences(got, expected);
  EXPECT_TRUE(read("x/000/FILE0001") == random_bytes(500, 4));
  // --pad fills with the byte given.
  ASSERT_EQ(
      run({"text", "insert", "game.d88", "script.txt", "--pad", "0xE5", "-o", "pad.d88"}).status,
      0);
  ASSERT_EQ(run({"extract", "pad.d88", "-C", "p"}).status, 0);
  // In the literal, \x81I is the byte 0x81 followed by the letter I, which is 0x49. Written as
  // \x8149 it would be read as one hex escape too large for a char.
  Bytes pad_first = sjis("\x82\xE6\x82\xA4\x82\xB1\x82\xBB\x81I<1>");
  // --pad changes only the filler. The end byte is still 0x00 straight after the text, so the 29
  // bytes are 13 of text, one 0x00 and 15 of 0xE5.
  pad_first.push_back(0x00);
  pad_first = padded(pad_first, 29, 0xE5);
  const Bytes got_pad = read("p/000/FILE0000");
  EXPECT_EQ(Bytes(got_pad.begin() + 0x0100, got_pad.begin() + 0x0100 + 29), pad_first);
}

TEST_F(TextTest, RefusesEveryEntryThatBreaksARuleAndWritesNothing) {
  ASSERT_EQ(run({"text", "dump", "game.d88", "-o", "s.txt"}).status, 0);
  const std::string script = text_of(read("s.txt"));
  // Must match the dumped heading character for character, as replaced looks for it whole.
  const std::string first_line =
      "<@ 000/FILE0000 0x0100 budget=29 end=00 crc32=" + crc_of(budget_of(kStrings[0])) + ">";
  // Each row breaks a rule at its edge or in a way that could hide behind another. 29 letters need
  // 30 bytes with the end byte. Offset 0x0BA0 is 2,976, and 29 more reaches 3,005 in a file of
  // 3,000. The entry at 0x0110 lies inside the first one, which runs from 0x0100 to 0x011C. Both
  // of these also carry a CRC of zeros, but the error expected is the one about their place.
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"a byte over its budget",
       replaced(script, kStrings[0].text, std::string(29, 'x')),
       {},
       "talvenrode: 000/FILE0000 at 0x0100: the text needs 30 bytes, its budget is 29\n"},
      {"a character Shift_JIS has not",
       replaced(script, kStrings[0].text, "A☃"),
       {},
       "talvenrode: 000/FILE0000 at 0x0100: U+2603 \"☃\" (s.txt:4:2) has no code in "
       "Shift_JIS\n"},
      {"a stale entry",
       replaced(script, first_line, "<@ 000/FILE0000 0x0100 budget=29 end=00 crc32=00000000>"),
       {},
       "talvenrode: 000/FILE0000 at 0x0100: its bytes on the disk are no longer those dumped "
       "(their CRC-32 differs); dump the text of this D88 file again\n"},
      {"an offset past its file",
       replaced(script, first_line, "<@ 000/FILE0000 0x0BA0 budget=29 end=00 crc32=00000000>"),
       {},
       "talvenrode: 000/FILE0000 at 0x0BA0: its budget of 29 bytes reaches past the end of the "
       "file, which has 3,000\n"},
      {"a file the disk does not have",
       replaced(script, "<@ 000/FILE0000 0x0100", "<@ 000/FILE0009 0x0100"),
       {},
       "talvenrode: 000/FILE0009 at 0x0100: no used slot of game.d88 has this path\n"},
      {"two that overlap",
       script + "<@ 000/FILE0000 0x0110 budget=4 end=none crc32=00000000>\nA\n",
       {},
       "talvenrode: 000/FILE0000 at 0x0110: its budget overlaps that of 000/FILE0000 at 0x0100 "
       "(line 3)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text("s.txt", c.script);
    std::vector<std::string> args = {"text", "insert", "game.d88", "s.txt", "-o", "out.d88"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(c.err + "talvenrode: nothing written to out.d88\n"));
    EXPECT_EQ(result.status, 1);
    // out.d88 is checked after each row, so a file written by one case cannot be mistaken for the
    // work of a later one.
    EXPECT_FALSE(fs::exists(at("out.d88")));
  }
}

TEST_F(TextTest, RefusesOutputsOverWhatItReads) {
  ASSERT_EQ(run({"text", "dump", "game.d88", "-o", "s.txt"}).status, 0);
  write_text("kana.tbl", "82A0=あ\n");
  fs::resize_file(at("s.txt"), 0);
  const std::string script = dumped_script();
  write_text("s.txt", replaced(script, kStrings[0].text, "ABC"));
  write_text("big.txt", "");
  // One byte over the limit of 64 MiB: 64 << 20 is 67,108,864, the figure the message prints.
  // Growing the file by resizing avoids building that much text in memory.
  fs::resize_file(at("big.txt"), (64u << 20) + 1);
  // The last row has no -o and must succeed: -n reports the edit in the words of a real insert,
  // but says it would write a new file instead of naming one.
  const Case runs[] = {
      {"onto the script",
       {"text", "insert", "game.d88", "s.txt", "-o", "s.txt"},
       "",
       "talvenrode: will not overwrite s.txt: it is the script being read\n",
       1},
      {"onto a table",
       {"text", "insert", "game.d88", "s.txt", "--table", "kana.tbl", "-o", "kana.tbl"},
       "",
       "talvenrode: will not overwrite kana.tbl: it is a table being read\n",
       1},
      {"a script too large",
       {"text", "insert", "game.d88", "big.txt", "-o", "out.d88"},
       "",
       "talvenrode: cannot read big.txt: it is larger than 67,108,864 bytes\n",
       1},
      {"a dry run",
       {"text", "insert", "game.d88", "s.txt", "-n"},
       "000/FILE0000 at 0x0100: written (budget 29 bytes)\n"
       "would write a new D88 file: 1 entry changed in 1 file, 4 unchanged\n",
       "",
       0},
  };
  for (const Case& r : runs) {
    SCOPED_TRACE(r.name);
    const CommandResult result = run(r.args);
    EXPECT_EQ(result.out, console_message(r.out));
    EXPECT_EQ(result.err, console_message(r.err));
    EXPECT_EQ(result.status, r.status);
  }
  // Checked after the loop, when the refused rows have had their chance to truncate the script and
  // the table.
  EXPECT_EQ(text_of(read("s.txt")), replaced(script, kStrings[0].text, "ABC"));
  EXPECT_EQ(text_of(read("kana.tbl")), "82A0=あ\n");
  EXPECT_FALSE(fs::exists(at("out.d88")));
}

// A string in a font of the game's own, through a table.
TEST_F(TextTest, TheLoopThroughATable) {
  // The text begins at offset 2, since the tables have no entry for 0x00 or 0x01 alone. From 0x80
  // to the end token 0xFF is ten bytes, which is the budget; 0x33 and 0x00 lie after it and must
  // survive the insert.
  const Bytes title = {0x00, 0x01, 0x80, 0x01, 0x15, 0x20, 0x16,
                       0xF0, 0xFE, 0x10, 0x11, 0xFF, 0x33, 0x00};
  write("game.d88", d88test::GameDiskBuilder().file(0, 2, 0, title).build());
  write_text("font.tbl",
             "10=ゆ\n11=き\n15=へ\n16=よ\n20= \n8001=タルヴェンローデ\nF0=<wait>\n*FE\n/FF\n");
  write_text("more.tbl", "12=の\n");
  // Both commands get the same tables in the same order. The first dump needs only font.tbl, but
  // the edit uses の, which is found only in more.tbl.
  const std::vector<std::string> tables = {"--table", "font.tbl", "--table", "more.tbl"};
  std::vector<std::string> dump = {"text", "dump", "game.d88", "-o", "s.txt"};
  dump.insert(dump.end(), tables.begin(), tables.end());
  ASSERT_EQ(run(dump).status, 0);
  // 0xFE is the table's line break. The dump writes it as <$FE> and then starts a new line in the
  // script, so the code itself stands in the text and the new line is only layout.
  const std::string script =
      "<@ talvenrode text 1>\n"
      "\n"
      "<@ 000/FILE0000 0x0002 budget=10 end=FF crc32=" +
      crc_of(Bytes(title.begin() + 2, title.begin() + 12)) +
      ">\n"
      "タルヴェンローデへ よ<wait><$FE>\n"
      "ゆき\n";
  EXPECT_EQ(text_of(read("s.txt")), script);
  // The edit has as many tokens as the text it replaces: 0x12 0x10 for 0x10 0x11. The budget of
  // ten is filled exactly and no padding is involved.
  write_text("s.txt", replaced(script, "ゆき", "のゆ"));
  std::vector<std::string> insert = {"text", "insert", "game.d88", "s.txt", "-o", "out.d88"};
  insert.insert(insert.end(), tables.begin(), tables.end());
  const CommandResult result = run(insert);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, console_message("000/FILE0000 at 0x0002: written (budget 10 bytes)\n"
                                        "wrote out.d88: 1 entry changed in 1 file, 0 unchanged\n"));
  ASSERT_EQ(run({"extract", "out.d88", "-C", "x"}).status, 0);
  // の from the second table; the end token, and the bytes after it, as they were.
  EXPECT_EQ(read("x/000/FILE0000"), (Bytes{0x00, 0x01, 0x80, 0x01, 0x15, 0x20, 0x16, 0xF0, 0xFE,
                                           0x12, 0x10, 0xFF, 0x33, 0x00}));
  // This starts again from the dumped script, whose CRC still fits because insert reads game.d88
  // and wrote its result to out.d88. The position 5:4 counts characters, not UTF-8 bytes: あ is the
  // fourth on the script's fifth line.
  write_text("s.txt", replaced(script, "ゆき", "ゆきのあ"));
  const CommandResult refused = run(insert);
  EXPECT_EQ(refused.err,
            console_message(
                "talvenrode: 000/FILE0000 at 0x0002: U+3042 \"あ\" (s.txt:5:4) is in none of the "
                "tables\n"
                "talvenrode: nothing written to out.d88\n"));
}

// The README's loop, on the second sample: what it shows each command print is what it
// prints.
TEST_F(TextTest, TheReadmesLoopRunsOnTheSecondSample) {
#if defined(_WIN32)
  GTEST_SKIP() << "the README is the same on every platform; the Linux build compares it";
#else
  const CommandResult made =
      run_command(TALVENRODE_MAKE_TEXT_SAMPLE_PATH, {"sample-text.d88", "sample-text.tbl"}, work());
  ASSERT_EQ(made.status, 0) << made.err;
  const Bytes readme_bytes = d88test::read_file(TALVENRODE_README);
  const std::string readme(readme_bytes.begin(), readme_bytes.end());
  // Looks for the block anywhere in the README, as one piece, so the command line and its output
  // must stand there together and unaltered. EXPECT_NE lets the later blocks be checked after one
  // has failed.
  const auto shown = [&readme](const std::string& block) {
    EXPECT_NE(readme.find(block), std::string::npos) << block;
  };
  const CommandResult dump =
      run({"text", "dump", "sample-text.d88", "FILE0000", "-o", "script.txt"});
  shown("$ talvenrode text dump sample-text.d88 FILE0000 -o script.txt\n" + dump.out +
        "$ cat script.txt\n" + text_of(read("script.txt")));
  // The steps from here build on each other: this edit is saved in script.txt, and the last step
  // searches that file for 剣を得た！.
  write_text("script.txt", replaced(text_of(read("script.txt")), "剣を手に入れた！", "剣を得た！"));
  const CommandResult insert =
      run({"text", "insert", "sample-text.d88", "script.txt", "-o", "translated.d88"});
  EXPECT_EQ(insert.status, 0);
  shown("$ talvenrode text insert sample-text.d88 script.txt -o translated.d88\n" + insert.out);
  const CommandResult again = run({"text", "dump", "translated.d88", "000/FILE0000"});
  // The last <@ opens the last entry of the dump, so only that entry is compared with the README,
  // not the header or the entries before it.
  shown(again.out.substr(again.out.rfind("<@ ")));
  const CommandResult title =
      run({"text", "dump", "sample-text.d88", "FILE0003", "--table", "sample-text.tbl"});
  shown("$ talvenrode text dump sample-text.d88 FILE0003 --table sample-text.tbl\n" + title.out);
  write_text("script.txt",
             replaced(text_of(read("script.txt")), "剣を得た！", "伝説の剣を手に入れた！"));
  // The input is again sample-text.d88, not translated.d88, so the script's CRCs still match and
  // the refusal shown is about the longer text and not a stale entry.
  const CommandResult refused =
      run({"text", "insert", "sample-text.d88", "script.txt", "-o", "translated.d88"});
  EXPECT_EQ(refused.status, 1);
  shown("# 伝説の剣を手に入れた！\n" + refused.err);
#endif
}

}  // namespace
