// Sector reads once walks are shared, from one forest of every record the track starts
// reach, against the same reads made by walks of their own, on files whose walks chain,
// merge, overlap and stop in every way a header allows; and what the sharing costs.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "fuzz/seeds.h"
#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::Record;
using d88test::TrackBuilder;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

struct Shape {
  std::string name;
  Bytes file;
};

/// A track of `records` records with ID FF/FF/FF/FF counted as `count`, then the five
/// sectors of track `track`'s group.
TrackBuilder junk_then_sectors(int track, int records, std::uint16_t count) {
  TrackBuilder run;
  for (int i = 0; i < records; ++i) {
    run.record({0xFF, 0xFF, 0xFF, 0xFF, Bytes(static_cast<std::size_t>(i % 5), 0xAB), count,
                std::nullopt});
  }
  for (int r = 1; r <= 5; ++r) {
    run.record({static_cast<std::uint8_t>(track >> 1), static_cast<std::uint8_t>(track & 1),
                static_cast<std::uint8_t>(r), 3, d88test::pattern(40, r), count, std::nullopt});
  }
  return run;
}

std::vector<Shape> shapes() {
  std::vector<Shape> shapes;
  for (const auto& [name, bytes] : fuzz::extraction_seeds()) shapes.push_back({name, bytes});

  d88test::WalkBomb bomb;
  bomb.images = 3;
  bomb.tracks = 12;
  bomb.chain_records = 3000;
  bomb.data_bytes = 7;
  shapes.push_back({"walk bomb", bomb.build()});
  bomb.game_catalogue = true;
  bomb.late_sectors = true;
  bomb.tracks = 82;
  shapes.push_back({"walk bomb with late sectors", bomb.build()});
  // Late sectors that the walks from the first tracks do not reach, bounded as they are.
  bomb.images = 2;
  bomb.chain_records = 65400;
  bomb.data_bytes = 16;
  shapes.push_back({"walk bomb with sectors past the bound", bomb.build()});

  // One run of records that the other tracks enter part way, so that their walks merge;
  // counts that end walks from some starts and not others.
  TrackBuilder run = junk_then_sectors(4, 600, 0);
  for (std::size_t i = 0; i < run.records().size(); ++i) {
    run.records()[i].count = static_cast<std::uint16_t>(i % 97 == 3 ? 0 : (i * 7) % 41);
  }
  ImageBuilder merged;
  merged.track(4, run);
  const Bytes built = merged.build();
  std::int32_t offset = 688;  // of each record of track 4, in the order they are stored
  std::vector<std::int32_t> offsets;
  for (const Record& record : run.records()) {
    offsets.push_back(offset);
    offset += 16 + static_cast<std::int32_t>(record.data.size());
  }
  for (int t = 5; t < 40; ++t) {
    merged.track_offset(t, offsets[static_cast<std::size_t>((t * 37) % offsets.size())]);
  }
  // Entries inside a record's data: walks that read overlapping headers.
  merged.track_offset(40, offsets[10] + 3).track_offset(41, offsets[20] + 1);
  shapes.push_back({"merging walks and stopping counts", merged.build()});
  return shapes;
}

/// How many records walks from every track start of `file` reach, each counted once: a
/// plain look over its bytes, following each record to the next until the file ends inside
/// a header or a record's count is 0.
std::uint64_t records_reached(const Bytes& file) {
  const auto le = [&file](std::int64_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes; i-- > 0;) value = value << 8 | file[static_cast<std::size_t>(at + i)];
    return value;
  };
  const auto size = static_cast<std::int64_t>(file.size());
  std::set<std::int64_t> reached;
  for (std::int64_t base = 0; base + 688 <= size;) {
    const auto disk_size = static_cast<std::int32_t>(le(base + 0x1C, 4));
    for (int t = 0; t < d88::kTrackCount; ++t) {
      const auto entry = static_cast<std::int32_t>(le(base + 0x20 + 4 * t, 4));
      if (entry == 0 || entry > disk_size || base + entry < 0) continue;
      for (std::int64_t at = base + entry; at + 16 <= size && reached.insert(at).second;) {
        if (le(at + 4, 2) == 0) break;
        at += 16 + le(at + 14, 2);
      }
    }
    if (disk_size <= 0) break;
    base += disk_size;
  }
  return reached.size();
}

void expect_same_location(const d88::SectorLocation& shared, const d88::SectorLocation& own) {
  EXPECT_EQ(shared.data_offset, own.data_offset);
  EXPECT_EQ(shared.length, own.length);
  EXPECT_EQ(shared.present, own.present);
  EXPECT_EQ(shared.density, own.density);
  EXPECT_EQ(shared.deleted, own.deleted);
  EXPECT_EQ(shared.status, own.status);
}

TEST(SharedWalks, FindWhatWalksOfTheirOwnFind) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    d88::D88File own;
    d88::D88File shared;
    ASSERT_TRUE(own.open_memory(shape.file.data(), shape.file.size()));
    ASSERT_TRUE(shared.open_memory(shape.file.data(), shape.file.size()));
    own.share_walks_after(kNever);
    shared.share_walks_after(0);
    std::vector<d88::RecordInfo> records(64);
    for (int image = 0; image < own.image_count(); ++image) {
      ASSERT_EQ(own.select_image(image), shared.select_image(image));
      for (int t = 0; t < d88::kTrackCount; ++t) {
        // The IDs the game asks for, and those of the records the track holds, with the
        // R on either side.
        std::vector<d88::SectorId> ids;
        for (int r = 0; r <= 6; ++r) ids.push_back({t >> 1, t & 1, r, 3});
        const int listed = own.list_records(t, records.data(), static_cast<int>(records.size()));
        for (int i = 0; i < listed; ++i) {
          const d88::RecordInfo& record = records[static_cast<std::size_t>(i)];
          for (int dr = -1; dr <= 1; ++dr)
            ids.push_back({record.c, record.h, record.r + dr, record.n});
        }
        for (const d88::SectorId& id : ids) {
          SCOPED_TRACE("image " + std::to_string(image) + " track " + std::to_string(t) + " id " +
                       std::to_string(id.c) + "/" + std::to_string(id.h) + "/" +
                       std::to_string(id.r) + "/" + std::to_string(id.n));
          expect_same_location(shared.locate_sector(t, id), own.locate_sector(t, id));
        }
      }
    }
    EXPECT_EQ(shared.error(), 0);
  }
}

TEST(SharedWalks, ReadEachRecordOnce) {
  // Every track of every image starts at a different record of one chain that no count
  // ends: walks of their own read 65,535 records each; shared, each record is read once.
  d88test::WalkBomb bomb;
  bomb.images = 4;
  bomb.tracks = 40;
  bomb.chain_records = 70000;
  bomb.data_bytes = 400;
  const Bytes file = bomb.build();
  const struct {
    const char* what;
    std::uint64_t share_after;
    std::uint64_t records;
  } cases[] = {
      {"walks of their own", kNever, 4 * 40 * std::uint64_t{d88::kMaxWalkRecords}},
      {"shared from the first", 0, records_reached(file)},
      // Walks of their own until they have read a million records, then the chain once.
      {"shared after a million records", 1 << 20,
       17 * std::uint64_t{d88::kMaxWalkRecords} + records_reached(file)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88::D88File reader;
    ASSERT_TRUE(reader.open_memory(file.data(), file.size()));
    reader.share_walks_after(c.share_after);
    std::uint8_t dest[1024];
    for (int image = 0; image < bomb.images; ++image) {
      ASSERT_TRUE(reader.select_image(image));
      for (int t = 0; t < bomb.tracks; ++t) {
        for (int r = 1; r <= 5; ++r)
          EXPECT_EQ(reader.read_sector(t, {t >> 1, t & 1, r, 3}, dest, 1024), 0);
      }
    }
    EXPECT_EQ(reader.records_walked(), c.records);
  }
}

TEST(SharedWalks, LateSectorsAreFoundReadingTheChainOnce) {
  d88test::WalkBomb bomb;
  bomb.images = 3;
  bomb.tracks = 82;
  bomb.chain_records = 64000;
  bomb.data_bytes = 16;
  bomb.game_catalogue = true;
  bomb.late_sectors = true;
  const Bytes file = bomb.build();
  d88::D88File reader;
  ASSERT_TRUE(reader.open_memory(file.data(), file.size()));
  reader.share_walks_after(0);
  for (int image = 0; image < bomb.images; ++image) {
    ASSERT_TRUE(reader.select_image(image));
    for (int t = 0; t < bomb.tracks; ++t) {
      if (t == 79) continue;
      for (int r = 1; r <= 5; ++r) {
        SCOPED_TRACE("image " + std::to_string(image) + " track " + std::to_string(t));
        Bytes dest(1024);
        ASSERT_EQ(reader.read_sector(t, {t >> 1, t & 1, r, 3}, dest.data(), 1024), 1024);
        EXPECT_EQ(dest, d88test::pattern(1024, static_cast<std::uint32_t>(t * 8 + r)));
      }
    }
  }
  // The chain, the late sectors (81 tracks of five), the catalogue track of each image, and
  // what lies past the chain, where walks run on into the next image.
  EXPECT_GE(reader.records_walked(), 64000u + 81u * 5 + 3u * 5);
  EXPECT_EQ(reader.records_walked(), records_reached(file));
}

}  // namespace
