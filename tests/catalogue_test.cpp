/*
 * Checks how a disk number and slot form a file name, and how entries, label and disk number are
 * read from bytes written straight into a catalogue's buffer.
 */
#include "disk/catalogue.h"
#include "disk/layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(OutputName, JoinsDiskNumberAndSlot) {
  // The name takes the disk number less one in decimal, then the slot as three hex digits: disk 3,
  // slot 511 gives 2 and 1FF.
  const struct {
    int disk_number, slot;
    const char* name;
  } cases[] = {{1, 26, "FILE001A"},      {3, 511, "FILE21FF"}, {11, 0, "FILE10000"},
               {255, 511, "FILE2541FF"}, {0, 0, "FILE-1000"},  {1, 0xAB, "FILE00AB"}};
  for (const auto& c : cases) {
    EXPECT_EQ(talvenrode::output_name(c.disk_number, c.slot), c.name)
        << "disk " << c.disk_number << ", slot " << c.slot;
  }
}

TEST(Catalogue, DecodesEntriesLowByteFirst) {
  talvenrode::Catalogue catalogue;
  // Slot 511 lies at 0x12FC, and its four bytes end right where the label starts, at 0x1300.
  std::uint8_t* e = catalogue.data() + 0x0B00 + 4 * 511;
  e[0] = 12, e[1] = 0x1A, e[2] = 0x23, e[3] = 0x01;
  const talvenrode::CatalogueEntry entry = catalogue.entry(511);
  EXPECT_EQ(entry.start_track, 12);
  EXPECT_EQ(entry.start_offset, 0x1A00);
  EXPECT_EQ(entry.size, 0x0123);
  // Where a comparison of catalogues finds the bytes of an entry.
  EXPECT_EQ(talvenrode::entry_offset(511), 0x0B00 + 4 * 511);
  EXPECT_EQ(talvenrode::size_field_offset(511), talvenrode::entry_offset(511) + 2);
}

TEST(Catalogue, RecognisesTheLabel) {
  talvenrode::Catalogue catalogue;
  EXPECT_FALSE(catalogue.has_game_label());
  std::copy_n("TALVENRODE DISK", 15, catalogue.data() + 0x1300);
  EXPECT_TRUE(catalogue.has_game_label());
  catalogue.data()[0x130F] = 200;
  EXPECT_EQ(catalogue.disk_number(), 200);
  EXPECT_EQ(catalogue.data()[talvenrode::disk_number_offset()], 200);
}

}  // namespace
