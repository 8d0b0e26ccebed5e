// The owners of every byte of a disk, as the map gives them, against an independent look
// at each byte: which entries claim it, whether a plain sector read reaches it, and what
// the unclaimed bytes of its unit hold. On disks built to have every kind of owner.

#include "disk/disk_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "fuzz/seeds.h"
#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using talvenrode::DiskMap;
using talvenrode::GameDisk;
using talvenrode::Owner;
using talvenrode::Tile;

struct Shape {
  std::string name;
  Bytes file;
};

std::vector<Shape> shapes() {
  d88test::ImageBuilder image = GameDiskBuilder()
                                    .file(0, 0, 0, d88test::pattern(700, 1))  // a unit's tail
                                    .entry(1, 0, 1, 300)                      // overlaps slot 0
                                    .file(2, 78, 0x12, d88test::pattern(1500, 2))  // into track 79
                                    .file(3, 3, 0, d88test::pattern(6000, 3))      // over a gap
                                    .file(4, 90, 0, d88test::pattern(200, 4))      // no such track
                                    .image();
  // Free space in each filler, data beside it, and a unit half filler, half data.
  auto& track1 = image.track_at(1).records();
  std::fill(track1[0].data.begin(), track1[0].data.end(), 0xE5);
  std::fill(track1[1].data.begin(), track1[1].data.end(), 0xFF);
  track1[2].data[700] = 0x41;
  std::fill(track1[3].data.begin(), track1[3].data.begin() + 128, 0xE5);
  // A missing sector, a short one, one with a status byte, one marked deleted, and a
  // track stored backwards.
  auto& track3 = image.track_at(3).records();
  track3.erase(track3.begin() + 1);
  image.track_at(4).records()[2].data.resize(100);
  auto& track5 = image.track_at(5).records();
  std::reverse(track5.begin(), track5.end());
  image.track_at(6).records()[1].status = 0xB0;
  image.track_at(6).records()[2].deleted = 0x10;
  std::vector<Shape> shapes = {{"every kind of owner", image.build()}};

  // The catalogue read through track 79's entry from a record in track 20's sector 1, its
  // first 700 bytes there and the rest over sector 2, where a file lies too.
  d88test::ImageBuilder lodging =
      GameDiskBuilder().file(0, 20, 4, d88test::pattern(400, 5)).image();
  lodging.track_offset(79, lodging.lodge(20, 0, 308, lodging.track_at(79)));
  shapes.push_back({"the catalogue inside track 20", lodging.build()});
  // Image 1's catalogue read back through a negative entry from image 0's track 20.
  shapes.push_back(
      {"another disk's catalogue inside track 20",
       d88test::lend_catalogue(GameDiskBuilder().file(0, 20, 0, d88test::pattern(400, 6)).image(),
                               GameDiskBuilder().name("B").disk_number(2).image(), 20, 0, 308)});
  for (const auto& [name, bytes] : fuzz::extraction_seeds()) shapes.push_back({name, bytes});
  return shapes;
}

/// Where a read of its catalogue takes each sector from, for every disk of the game in
/// `d88`: file offsets [first, second), and by whose.
struct CatalogueSector {
  std::int64_t begin, end;
  int image;
};
std::vector<CatalogueSector> catalogue_sectors(d88::D88File& d88) {
  std::vector<CatalogueSector> sectors;
  for (int i = 0; i < d88.image_count(); ++i) {
    talvenrode::Catalogue catalogue;
    d88.select_image(i);
    if (talvenrode::read_catalogue(d88, catalogue) != talvenrode::DiskCheck::kGameDisk) continue;
    for (int r = 1; r <= 5; ++r) {
      const d88::SectorLocation at = d88.locate_sector(79, d88::SectorId{39, 1, r, 3});
      sectors.push_back({at.data_offset, at.data_offset + std::min(at.present, 1024), i});
    }
  }
  return sectors;
}

/// The owner of every byte of `disk` up to `last_track`, one byte at a time: a byte's owner
/// in the map's words, for a file or an overlap its claimants, and for a catalogue whose.
std::vector<std::string> byte_owners(d88::D88File& d88, const GameDisk& disk, int last_track,
                                     const std::vector<CatalogueSector>& catalogues) {
  std::vector<std::string> owners;
  for (int t = 0; t <= last_track; ++t) {
    for (int r = 1; r <= 5; ++r) {
      Bytes data(1024, 0);
      const int got = d88.read_sector(t, talvenrode::data_sector(t, r), data.data(), 1024);
      const std::int64_t offset = d88.locate_sector(t, talvenrode::data_sector(t, r)).data_offset;
      std::vector<std::string> claims(1024);
      std::vector<bool> claimed(1024, false);
      for (int j = 0; j < 1024; ++j) {
        const talvenrode::Position at = talvenrode::position_of(t, (r - 1) * 1024 + j);
        int catalogue = -1;
        for (const CatalogueSector& sector : catalogues) {
          if (sector.begin <= offset + j && offset + j < sector.end &&
              (catalogue < 0 || sector.image == disk.index() ||
               (catalogue != disk.index() && sector.image < catalogue))) {
            catalogue = sector.image;
          }
        }
        int count = catalogue >= 0 ? 1 : 0;
        for (const talvenrode::SlotModel& slot : disk.slots()) {
          if (slot.begin() <= at && at < slot.end()) {
            claims[j] += " " + std::to_string(slot.slot);
            ++count;
          }
        }
        const std::string of = "catalogue of " + std::to_string(catalogue);
        if (catalogue >= 0 && count > 1) claims[j] += " " + of;
        claimed[j] = count > 0;
        if (count == 1) claims[j] = catalogue >= 0 ? of : "file" + claims[j];
        if (count > 1) claims[j] = "overlap" + claims[j];
      }
      for (int j = 0; j < 1024; ++j) {
        if (j >= got) {
          owners.push_back("missing");
        } else if (claimed[j]) {
          owners.push_back(claims[j]);
        } else {
          const int unit = j / 256 * 256;
          std::vector<std::uint8_t> unclaimed;
          for (int i = unit; i < std::min(unit + 256, got); ++i) {
            if (!claimed[i]) unclaimed.push_back(data[i]);
          }
          const bool one = std::all_of(unclaimed.begin(), unclaimed.end(),
                                       [&](std::uint8_t b) { return b == unclaimed[0]; });
          const std::uint8_t b = unclaimed[0];
          owners.push_back(one && (b == 0x00 || b == 0xE5 || b == 0xFF) ? "free" : "data");
        }
      }
    }
  }
  return owners;
}

/// The same, from the map's tiles.
std::vector<std::string> tile_owners(const DiskMap& map) {
  std::vector<std::string> owners;
  for (const Tile& tile : map.tiles()) {
    std::string owner = talvenrode::owner_name(tile.owner);
    for (const int slot : tile.slots) owner += " " + std::to_string(slot);
    const std::string of = "catalogue of " + std::to_string(tile.catalogue_of);
    if (tile.owner == Owner::kCatalogue) owner = of;
    if (tile.catalogue) owner += " " + of;
    owners.insert(owners.end(), static_cast<std::size_t>(tile.length), owner);
  }
  return owners;
}

/// Calls `check(map, owners)` for every disk of the game of every shape, with its map
/// and the owner of each of its bytes as an independent look gives them.
template <typename Check>
void for_every_game_disk(Check check) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    d88::D88File d88;
    ASSERT_TRUE(d88.open_memory(shape.file.data(), shape.file.size()));
    const talvenrode::ImageBounds bounds(d88);
    std::vector<talvenrode::CatalogueBytes> catalogues;
    ASSERT_EQ(talvenrode::find_catalogues(d88, catalogues), 0);
    const std::vector<CatalogueSector> independent = catalogue_sectors(d88);
    for (int i = 0; i < d88.image_count(); ++i) {
      talvenrode::ImageInfo image;
      ASSERT_EQ(talvenrode::read_image(d88, i, image), 0);
      if (!image.is_game_disk()) continue;
      SCOPED_TRACE("image " + std::to_string(i));
      GameDisk disk;
      ASSERT_EQ(disk.build(d88, image, bounds), 0);
      const DiskMap map(disk, d88, catalogues);
      ASSERT_EQ(map.error(), 0);
      check(map, byte_owners(d88, disk, map.last_track(), independent));
    }
  }
}

TEST(DiskMap, EveryByteHasTheOwnerAnIndependentLookGives) {
  for_every_game_disk([](const DiskMap& map, const std::vector<std::string>& expected) {
    const std::vector<std::string> got = tile_owners(map);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t at = 0; at < got.size(); ++at) {
      if (got[at] != expected[at]) {
        ADD_FAILURE() << "track " << at / 5120 << " sector " << at % 5120 / 1024 + 1 << " byte "
                      << at % 1024 << ": the map says " << got[at] << ", expected " << expected[at];
        break;
      }
    }
  });
}

// What insert places files into: units whose every byte an independent look calls free.
TEST(DiskMap, AUnitIsFreeWholeWhenEveryOneOfItsBytesIsFree) {
  for_every_game_disk([](const DiskMap& map, const std::vector<std::string>& owners) {
    const std::vector<bool> units = talvenrode::free_units(map);
    ASSERT_EQ(units.size() * 256, owners.size());
    for (std::size_t u = 0; u < units.size(); ++u) {
      const auto first = owners.begin() + static_cast<std::ptrdiff_t>(u * 256);
      const bool expected =
          std::all_of(first, first + 256, [](const std::string& o) { return o == "free"; });
      EXPECT_EQ(units[u], expected) << "track " << u / 20 << " unit " << u % 20;
    }
  });
}

TEST(DiskMap, TellsFreeSpaceFromDataAndNamesTheDamage) {
  const Shape shape = shapes().front();
  d88::D88File d88;
  ASSERT_TRUE(d88.open_memory(shape.file.data(), shape.file.size()));
  talvenrode::ImageInfo image;
  ASSERT_EQ(talvenrode::read_image(d88, 0, image), 0);
  GameDisk disk;
  ASSERT_EQ(disk.build(d88, image, talvenrode::ImageBounds(d88)), 0);
  const DiskMap map(disk, d88, {});
  EXPECT_EQ(map.last_track(), 90);
  const auto owner_at = [&map](int track, int sector, int offset) {
    for (const Tile& tile : map.tiles()) {
      if (tile.track == track && tile.sector == sector && tile.offset <= offset &&
          offset < tile.offset + tile.length) {
        return std::string(talvenrode::owner_name(tile.owner));
      }
    }
    return std::string("none");
  };
  EXPECT_EQ(owner_at(1, 1, 0), "free");    // 0xE5
  EXPECT_EQ(owner_at(1, 2, 0), "free");    // 0xFF
  EXPECT_EQ(owner_at(1, 3, 0), "free");    // 0x00
  EXPECT_EQ(owner_at(1, 3, 512), "data");  // a unit with one byte of something else
  EXPECT_EQ(owner_at(1, 3, 512 + 255), "data");
  EXPECT_EQ(owner_at(1, 4, 0), "data");  // half 0xE5, half 0x00
  EXPECT_EQ(owner_at(0, 1, 0), "file");
  EXPECT_EQ(owner_at(0, 1, 256), "overlap");  // slots 0 and 1
  EXPECT_EQ(owner_at(0, 1, 700), "free");     // past slot 0's end, in its last unit
  EXPECT_EQ(owner_at(79, 1, 0), "overlap");   // slot 2 runs into the catalogue
  EXPECT_EQ(owner_at(79, 2, 0), "catalogue");
  EXPECT_EQ(owner_at(3, 2, 0), "missing");
  EXPECT_EQ(owner_at(4, 3, 99), "free");
  EXPECT_EQ(owner_at(4, 3, 100), "missing");
  EXPECT_EQ(owner_at(90, 1, 0), "missing");  // a file where the disk has no track
  // Damage is the sectors' own: their bytes keep their owners.
  EXPECT_EQ(disk.sector(6, 2).status(), 0xB0);
  EXPECT_EQ(disk.sector(6, 3).deleted(), 0x10);
  EXPECT_FALSE(disk.sector(6, 2).clean());
  EXPECT_TRUE(disk.sector(6, 1).clean());
  EXPECT_EQ(owner_at(6, 2, 0), "free");
}

}  // namespace
