// End-to-end tests of talvenrode dat and verify: DATs of a dump written by dat, and in the
// two other forms made from them, against the dump's variants; the DAT against the Logiqx
// DTD; and DATs and D88 files that cannot be read.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "tests/command_test.h"
#include "tests/dump_variants.h"

namespace {

using d88test::Bytes;
using Json = nlohmann::json;

// One DAT written by the program is the source of the others: its roms are parsed from the text
// and written out again in two more forms, so all three describe the same dump with the same sizes
// and checksums. The verify tests then set changed copies of the dump against them and compare the
// report with one composed from the variant's properties. Files live in the fixture's work
// directory, so a test has to write the dump and its DATs before it runs verify. Statuses are part
// of what is checked: 0 for verified, 1 for not verified or a refused output, 2 for input or
// arguments that cannot be used.
std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Numbers and checksums stay text, so the other forms repeat exactly the characters that dat
// wrote.
struct Rom {
  std::string game, name, size, crc, md5, sha1;
};

/// The roms of a Logiqx DAT as dat writes it, one a line.
std::vector<Rom> roms_of(const std::string& logiqx) {
  std::vector<Rom> roms;
  const std::regex game("<game name=\"([^\"]*)\">");
  // The attributes must stand in this order with single spaces. A rom line laid out otherwise is
  // passed over, and the count in write_dats() then no longer fits.
  const std::regex rom(
      "<rom name=\"([^\"]*)\" size=\"([0-9]*)\" crc=\"([0-9a-f]*)\" md5=\"([0-9a-f]*)\" "
      "sha1=\"([0-9a-f]*)\"/>");
  std::string current;
  std::smatch match;
  std::size_t at = 0;
  while (at < logiqx.size()) {
    // A last line without a newline gives npos; the substring then runs to the end of the text,
    // and the position is set to its size, which ends the loop.
    const std::size_t end = logiqx.find('\n', at);
    const std::string line = logiqx.substr(at, end - at);
    at = end == std::string::npos ? logiqx.size() : end + 1;
    // The name is copied out at once, because the next search overwrites the match. It then
    // applies to the rom lines that follow until another game begins.
    if (std::regex_search(line, match, game)) current = match[1];
    if (std::regex_search(line, match, rom)) {
      roms.push_back({current, match[1], match[2], match[3], match[4], match[5]});
    }
  }
  return roms;
}

/// The same roms in clrmamepro's text form.
std::string text_form(const std::vector<Rom>& roms) {
  std::string text = "clrmamepro (\n\tname \"good\"\n)\n";
  std::string game;
  for (const Rom& rom : roms) {
    // A game opens when the name changes, so the roms of one game have to be adjacent, as they are
    // when read from the DAT in order. For the first game there is nothing to close yet.
    if (rom.game != game) {
      text += (game.empty() ? "" : ")\n") + std::string("\ngame (\n\tname \"") + rom.game + "\"\n";
      game = rom.game;
    }
    text += "\trom ( name \"" + rom.name + "\" size " + rom.size + " crc " + rom.crc + " md5 " +
            rom.md5 + " sha1 " + rom.sha1 + " )\n";
  }
  // The loop closes a game only when the next one starts, so the last is closed here.
  return text + ")\n";
}

/// The same roms as a software list, which carries no MD5s.
std::string software_list(const std::vector<Rom>& roms) {
  std::string text = "<?xml version=\"1.0\"?>\n<softwarelist name=\"good\">\n";
  std::string game;
  for (const Rom& rom : roms) {
    if (rom.game != game) {
      // Closes the previous entry before the next opens; the first entry has none before it, and
      // the last is closed after the loop.
      if (!game.empty()) text += "\t\t</dataarea></part>\n\t</software>\n";
      text += "\t<software name=\"" + rom.game + "\">\n\t\t<part name=\"flop1\"><dataarea>\n";
      game = rom.game;
    }
    text += "\t\t\t<rom name=\"" + rom.name + "\" size=\"" + rom.size + "\" crc=\"" + rom.crc +
            "\" sha1=\"" + rom.sha1 + "\"/>\n";
  }
  return text + "\t\t</dataarea></part>\n\t</software>\n</softwarelist>\n";
}

class VerifyTest : public CommandTest {
 protected:
  VerifyTest() : CommandTest(TALVENRODE_PATH) {}

  /// good.d88, and the DATs of it in the three forms.
  void write_dats() {
    write("good.d88", dump_variants::dump());
    // Both options are needed: --normalised gives the entries that recognise an image stored
    // differently, and --files those that name the game file that differs.
    const CommandResult dat =
        run({"dat", "good.d88", "-o", "logiqx.dat", "--normalised", "--files"});
    ASSERT_EQ(dat.status, 0) << dat.err;
    EXPECT_EQ(dat.out, console_text("wrote logiqx.dat: 1 dump\n"));
    EXPECT_EQ(dat.err, "");
    const std::vector<Rom> roms = roms_of(text_of(read("logiqx.dat")));
    // Checked before the other two forms are made, since a rom lost in parsing would be missing
    // from them too.
    ASSERT_EQ(roms.size(), 3u + 6u);  // the file, two images, six game files
    write("text.dat", bytes_of(text_form(roms)));
    write("softlist.xml", bytes_of(software_list(roms)));
  }
};

/// What verify says of a variant against a DAT of the dump named `dat`.
std::string expected(const dump_variants::Variant& variant, const std::string& dat) {
  const std::string entry = "\"good.d88\" of " + dat;
  // A variant that differs only in how its images are stored counts as verified, and the report
  // then ends after one line without details.
  if (variant.normalised_same) {
    return "dump.d88: verified: its images are those of " + entry + ", stored differently\n";
  }
  const std::string against = "  image 0 against \"good.d88#0 files\" of " + dat + ": ";
  std::string text = "dump.d88: not verified\n";
  if (variant.file_changed != nullptr) {
    Bytes changed = six_file_disk::kFile0;
    // Flipping the bits of one byte keeps the length, so both sides of the message say 300 bytes
    // and only the CRC-32 tells them apart. The change is made to a copy because the original is
    // still needed for the entry's checksum.
    changed[5] ^= 0xFF;
    text += against + "000/FILE0000 differs: 300 bytes, CRC-32 " + crc32_hex(changed) +
            "; the entry's: 300 bytes, CRC-32 " + crc32_hex(six_file_disk::kFile0) + "\n";
  } else {
    text += against + "every game file matches; the image differs outside them\n";
  }
  if (variant.damaged) {
    text += "  image 0: track 20 sector 1 is damaged: status 0x10, deleted mark 0x00\n";
  }
  // The variants that reach this point leave image 1 and the file's size as they were, so the
  // report still finds an entry for that image and one of the same size.
  return text + "  image 1 is good.d88#1.normalised.d88 of " + entry +
         "\n  no entry matches the whole file or its images; of its size: " + entry + "\n";
}

TEST_F(VerifyTest, EachVariantAgainstEachFormOfTheDumpsDat) {
  write_dats();
  for (const char* dat : {"logiqx.dat", "text.dat", "softlist.xml"}) {
    SCOPED_TRACE(dat);
    // The unchanged dump comes first: it has to match as a whole file, which is reported
    // differently from a match through its images.
    const CommandResult same = run({"verify", "good.d88", "--dat", dat});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, console_text("good.d88: verified: the whole file is \"good.d88\" of " +
                                     std::string(dat) + "\n"));
    EXPECT_EQ(same.err, "");
    for (const dump_variants::Variant& variant : dump_variants::variants()) {
      SCOPED_TRACE(variant.name);
      write("dump.d88", variant.make());
      const CommandResult result = run({"verify", "dump.d88", "--dat", dat});
      EXPECT_EQ(result.out, console_text(expected(variant, dat)));
      EXPECT_EQ(result.err, "");
      // Storage differences alone still give 0, although the whole file no longer matches its
      // entry.
      EXPECT_EQ(result.status, variant.normalised_same ? 0 : 1);
    }
  }
}

TEST_F(VerifyTest, APlainDatTellsOnlyTheWholeFileAndTheEntriesOfItsSizeOrName) {
  write("good.d88", dump_variants::dump());
  ASSERT_EQ(run({"dat", "good.d88", "-o", "plain.dat", "--name", "Plain"}).status, 0);
  const std::string dat = text_of(read("plain.dat"));
  // The DAT was made without --normalised and --files, so it may hold neither image nor game file
  // entries; the reports below depend on that.
  EXPECT_NE(dat.find("<name>Plain</name>"), std::string::npos);
  EXPECT_EQ(dat.find("normalised"), std::string::npos);
  EXPECT_EQ(dat.find("FILE0000"), std::string::npos);
  write("dump.d88", dump_variants::variants()[0].make());  // another disk name
  // Padding the second image by 16 bytes changes the file's size, so other.d88 shares neither size
  // nor name with an entry and its report has no hint at all.
  const Bytes longer = d88test::concat({dump_variants::disk_image().build(),
                                        dump_variants::padded(dump_variants::other_image(), 16)});
  write("other.d88", longer);
  const CommandResult result =
      run({"verify", "dump.d88", "other.d88", "good.d88", "--dat", "plain.dat"});
  EXPECT_EQ(
      result.out,
      console_text("dump.d88: not verified\n"
                   "  no entry matches the whole file or its images; of its size: \"good.d88\" of "
                   "plain.dat\n"
                   "other.d88: not verified\n"
                   "  no entry matches the whole file or its images\n"
                   "good.d88: verified: the whole file is \"good.d88\" of plain.dat\n"));
  EXPECT_EQ(result.err, "");
  // One verified dump does not make up for the other two: the status covers the whole run.
  EXPECT_EQ(result.status, 1);
  // The same longer bytes under the entry's own name: the size no longer fits, so the hint goes by
  // name.
  write("good.d88", longer);
  EXPECT_EQ(run({"verify", "good.d88", "--dat", "plain.dat"}).out,
            console_text("good.d88: not verified\n"
                         "  no entry matches the whole file or its images; of its name: "
                         "\"good.d88\" of plain.dat\n"));
}

TEST_F(VerifyTest, JsonSaysTheSameAsData) {
  write_dats();
  write("dump.d88", dump_variants::variants()[8].make());  // one byte of one game file
  const CommandResult result = run({"verify", "dump.d88", "--dat", "logiqx.dat", "--json"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const Json document = Json::parse(result.out);
  const Json& dump = document["dumps"][0];
  EXPECT_EQ(dump["file"], "dump.d88");
  EXPECT_EQ(dump["verified"], false);
  EXPECT_EQ(dump["verdict"], "not_verified");
  // The key is there with a null value, since no entry matches the dump as a whole; the nearest
  // entries are given under disks and same_size.
  EXPECT_EQ(dump["entry"], nullptr);
  const Json& disk = dump["disks"][0];
  EXPECT_EQ(disk["image"], 0);
  // Objects are compared whole, so an additional member in the output would fail the test as
  // surely as a wrong value.
  EXPECT_EQ(disk["entry"], Json({{"dat", "logiqx.dat"}, {"name", "good.d88#0 files"}}));
  EXPECT_EQ(disk["all_files_match"], false);
  EXPECT_EQ(disk["files"][0]["name"], "000/FILE0000");
  EXPECT_EQ(disk["files"][0]["entry"],
            Json({{"size", 300}, {"crc32", crc32_hex(six_file_disk::kFile0)}}));
  // Only image 0 was changed, so image 1 is still traced to its normalised rom.
  EXPECT_EQ(dump["disks"][1]["same_as"]["rom"], "good.d88#1.normalised.d88");
  EXPECT_EQ(dump["same_size"][0], Json({{"dat", "logiqx.dat"}, {"name", "good.d88"}}));
}

TEST_F(VerifyTest, DatIsDeterministicAndValidAgainstTheLogiqxDtd) {
  write_dats();
  const Bytes first = read("logiqx.dat");
  // The first run had no --name. Equal bytes therefore also show that the name defaults to the
  // output file's name without its extension, here logiqx.
  ASSERT_EQ(
      run({"dat", "good.d88", "-o", "again.dat", "--normalised", "--files", "--name", "logiqx"})
          .status,
      0);
  EXPECT_EQ(read("again.dat"), first);
#if defined(_WIN32)
  GTEST_SKIP() << "xmllint runs where the build does, not under Wine";
#else
  const std::string dtd = std::string(TALVENRODE_TEST_DATA) + "/datafile.dtd";
  // The DTD is given as a local file and --nonet forbids fetching anything, so the result does not
  // depend on a network. The DAT's name is relative, hence the run in work().
  const CommandResult valid = run_command(
      "/usr/bin/xmllint", {"--noout", "--nonet", "--dtdvalid", dtd, "logiqx.dat"}, work());
  // A status of -1 means that the program could not be run, which skips the test instead of
  // failing it.
  if (valid.status == -1) GTEST_SKIP() << "no xmllint (libxml2-utils)";
  EXPECT_EQ(valid.status, 0) << valid.err;
#endif
}

TEST_F(VerifyTest, ADatOrD88FileThatCannotBeReadIsNamedWithItsReason) {
  write("good.d88", dump_variants::dump());
  write("bad.dat", bytes_of("<datafile>\n<game name=\"a\">\n<rom name=\"b\" size=\"1\">\n"
                            "</game>\n"));
  write("sizeless.dat", bytes_of("game (\n name a\n rom ( name b crc 00000000 )\n)\n"));
  ASSERT_EQ(run({"dat", "good.d88", "-o", "good.dat"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // An unusable input stops the run before any result is printed: good.d88 gets no verdict from
  // good.dat when sizeless.dat, given beside it, cannot be read.
  const Case cases[] = {
      {{"verify", "good.d88", "--dat", "bad.dat"},
       "talvenrode: bad.dat: line 4: not well-formed XML: mismatched tag\n"},
      {{"verify", "good.d88", "--dat", "good.dat", "sizeless.dat"},
       "talvenrode: sizeless.dat: line 3: rom \"b\" has no size\n"},
      {{"verify", "good.d88", "--dat", "missing.dat"},
       "talvenrode: cannot read missing.dat: No such file or directory\n"},
      {{"verify", "missing.d88", "--dat", "good.dat"},
       "talvenrode: cannot open missing.d88: No such file or directory\n"},
      {{"verify", "-", "-", "--dat", "good.dat"},
       "talvenrode: cannot read standard input for more than one D88 file\n"},
      {{"verify", "good.d88"},
       "talvenrode: --dat is required\nUsage: talvenrode verify [d88file]... --dat FILE "
       "[--json]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
  }
}

TEST_F(VerifyTest, DatWritesNoOutputOverAD88FileItReads) {
  write("good.d88", dump_variants::dump());
  // Input and output are the same file, so opening the output for writing would destroy the dump.
  // The refusal has to come first, as the unchanged bytes checked at the end show.
  const CommandResult result = run({"dat", "good.d88", "-o", "good.d88"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, console_text("talvenrode: will not overwrite good.d88: it is the D88 "
                                     "file good.d88, which is read\n"));
  EXPECT_EQ(read("good.d88"), dump_variants::dump());
}

}  // namespace
