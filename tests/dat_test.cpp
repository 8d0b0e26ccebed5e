// Reading DAT files in their three forms, and refusing those that are not DATs with the
// line and the reason.

#include <gtest/gtest.h>

#include <string>

#include "dat/dat.h"

namespace {

using talvenrode::DatRead;

// One form of DAT and what reading it must give. The texts describe the same dump, so a single set
// of expected values serves them all.
struct FormCase {
  const char* form;
  const char* text;
  const char* dat_name;
  bool md5;  // its roms carry MD5s
};

// Each text has the dump game.d88 and an entry lost.d88 marked as nodump. The software list adds a
// rom with no name that continues the one before it. The CRC is in capitals in the first text and
// in small letters in the others, and must give the same number.
const FormCase kForms[] = {
    {"Logiqx XML",
     "<?xml version=\"1.0\"?>\n"
     "<datafile>\n"
     "\t<header><name>Good dumps</name><description>x</description></header>\n"
     "\t<game name=\"game.d88\">\n"
     "\t\t<description>game.d88</description>\n"
     "\t\t<rom name=\"game.d88\" size=\"834336\" crc=\"F580D8C2\" "
     "md5=\"f1f56cccee0c3a249903657ae5805b5b\" "
     "sha1=\"641f430388590dfc137dddf4f42d6288c071ef7e\"/>\n"
     "\t\t<rom name=\"lost.d88\" size=\"10\" status=\"nodump\"/>\n"
     "\t</game>\n"
     "</datafile>\n",
     "Good dumps", true},
    {"clrmamepro's text",
     "clrmamepro (\n\tname \"Good dumps\"\n\tversion 1\n)\n\n"
     "game (\n\tname \"game.d88\"\n\tdescription \"game.d88\"\n"
     "\trom ( name game.d88 size 834336 crc f580d8c2 md5 f1f56cccee0c3a249903657ae5805b5b "
     "sha1 641f430388590dfc137dddf4f42d6288c071ef7e )\n"
     "\trom ( name lost.d88 size 10 flags nodump )\n)\n",
     "Good dumps", true},
    {"software list",
     "<?xml version=\"1.0\"?>\n"
     "<softwarelist name=\"Good dumps\" description=\"x\">\n"
     "\t<software name=\"game.d88\">\n"
     "\t\t<description>game.d88</description>\n"
     "\t\t<part name=\"flop1\" interface=\"floppy_5_25\">\n"
     "\t\t\t<dataarea name=\"flop\" size=\"834336\">\n"
     "\t\t\t\t<rom name=\"game.d88\" size=\"834336\" crc=\"f580d8c2\" "
     "sha1=\"641f430388590dfc137dddf4f42d6288c071ef7e\" offset=\"0\"/>\n"
     "\t\t\t\t<rom size=\"10\" offset=\"0\" loadflag=\"continue\"/>\n"
     "\t\t\t\t<rom name=\"lost.d88\" size=\"10\" status=\"nodump\"/>\n"
     "\t\t\t</dataarea>\n\t\t</part>\n\t</software>\n</softwarelist>\n",
     "Good dumps", false},
};

TEST(DatTest, EachFormGivesItsEntriesAndLeavesOutNodumps) {
  for (const FormCase& form : kForms) {
    SCOPED_TRACE(form.form);
    const DatRead read = talvenrode::read_dat(form.text);
    ASSERT_TRUE(read.ok) << read.line << ": " << read.reason;
    EXPECT_EQ(read.dat.name, form.dat_name);
    ASSERT_EQ(read.dat.games.size(), 1u);
    EXPECT_EQ(read.dat.games[0].name, "game.d88");
    // One rom is left of the two or three written: the nodump entry is dropped, and so is the
    // nameless one of the software list.
    ASSERT_EQ(read.dat.games[0].roms.size(), 1u);
    const talvenrode::DatRom& rom = read.dat.games[0].roms[0];
    EXPECT_EQ(rom.name, "game.d88");
    EXPECT_EQ(rom.size, 834336u);
    EXPECT_EQ(rom.crc32, 0xf580d8c2u);
    // The software list text has no MD5, which must show as an absent value and not as a hash of
    // zeros.
    EXPECT_EQ(rom.md5.has_value(), form.md5);
    ASSERT_TRUE(rom.sha1.has_value());
    // The digits begin with 64, so the first of each pair is the high half of the byte. The
    // assertion above comes first because an empty optional must not be dereferenced.
    EXPECT_EQ((*rom.sha1)[0], 0x64);
    EXPECT_EQ(talvenrode::hashes_carried({read.dat}).md5, form.md5);
  }
}

struct FaultCase {
  const char* name;
  const char* text;
  int line;
  const char* reason;
};

const FaultCase kFaults[] = {
    {"XML not well-formed", "<datafile>\n<game name=\"a\">\n<rom name=\"b\" size=\"1\">\n</game>\n",
     4, "not well-formed XML: mismatched tag"},
    {"Logiqx rom without a size",
     "<datafile>\n<game name=\"a\">\n<rom name=\"b\" crc=\"00000000\"/>\n</game>\n</datafile>\n", 3,
     "rom \"b\" has no size"},
    {"software list rom without a size",
     "<softwarelist>\n<software name=\"a\">\n<part><dataarea>\n<rom name=\"b\" crc=\"00000000\"/>"
     "\n</dataarea></part></software></softwarelist>\n",
     4, "rom \"b\" has no size"},
    {"text rom without a size", "game (\n name a\n rom ( name b crc 00000000 )\n)\n", 3,
     "rom \"b\" has no size"},
    {"text block that does not end", "game (\n name a\n rom ( name b size 1 crc 00000000 )\n", 4,
     "the game block of line 1 does not end"},
    {"a crc that is no CRC-32",
     "<datafile>\n<game name=\"a\">\n<rom name=\"b\" size=\"1\" crc=\"12345\"/>\n</game>\n"
     "</datafile>\n",
     3, "rom \"b\" has a crc that is not 8 hexadecimal digits: 12345"},
    {"a size that is no number", "game (\n name a\n rom ( name b size -1 crc 00000000 )\n)\n", 3,
     "rom \"b\" has a size that is not a number: -1"},
    {"another XML document", "<?xml version=\"1.0\"?>\n\n<svg/>\n", 3,
     "neither a Logiqx datafile nor a software list: its root is <svg>"},
};

TEST(DatTest, ADatThatCannotBeReadNamesTheLineAndTheReason) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    const DatRead read = talvenrode::read_dat(fault.text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.line, fault.line);
    EXPECT_EQ(read.reason, fault.reason);
    // A failed read hands out no games, not even when a complete rom came before the fault, as in
    // the text block that does not end.
    EXPECT_TRUE(read.dat.games.empty());
  }
}

}  // namespace
