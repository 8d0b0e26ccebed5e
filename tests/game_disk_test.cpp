// The disk model against the reader's own reads: every used slot of every disk of the
// game in the fuzz seeds and in disks bent on purpose reads, through the model, what a
// plain run of sector reads gives, byte for byte.

#include "disk/game_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "fuzz/seeds.h"
#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using talvenrode::FileRead;
using talvenrode::GameDisk;
using talvenrode::ImageBounds;
using talvenrode::ImageInfo;
using talvenrode::SlotModel;

struct Shape {
  std::string name;
  Bytes file;
};

std::vector<Shape> shapes() {
  std::vector<Shape> shapes;
  for (const auto& [name, bytes] : fuzz::extraction_seeds()) shapes.push_back({name, bytes});
  // A file that runs on past a missing sector, one over a short one, one over the
  // catalogue track, entries that overlap, a track stored backwards.
  d88test::ImageBuilder bent = GameDiskBuilder()
                                   .file(0, 3, 0, d88test::pattern(4000, 1))
                                   .file(1, 6, 2, d88test::pattern(3000, 2))
                                   .file(2, 78, 0x10, d88test::pattern(2000, 3))
                                   .entry(3, 3, 1, 600)
                                   .file(4, 10, 0, d88test::pattern(5120, 4))
                                   .image();
  auto& track3 = bent.track_at(3).records();
  track3.erase(track3.begin() + 2);
  bent.track_at(6).records()[3].data.resize(300);
  auto& track10 = bent.track_at(10).records();
  std::reverse(track10.begin(), track10.end());
  shapes.push_back({"bent disk", bent.build()});
  return shapes;
}

/// What extraction reads of a slot, the plain way: one run of sector reads from sector 1
/// of its start track into a buffer of zeros.
struct PlainRead {
  FileRead read;
  Bytes bytes;
};

PlainRead plain_read(d88::D88File& d88, const talvenrode::CatalogueEntry& entry) {
  const int wanted = entry.start_offset + entry.size;
  Bytes run(static_cast<std::size_t>(wanted), 0);
  const int got =
      d88.read_sectors(entry.start_track, talvenrode::first_data_sector(entry.start_track),
                       talvenrode::kDataSectors, run.data(), wanted);
  PlainRead plain;
  plain.read.size = entry.size;
  plain.read.written = got > 0;
  plain.read.readable = std::clamp(got - entry.start_offset, 0, entry.size);
  plain.bytes.assign(run.begin() + entry.start_offset, run.end());
  return plain;
}

TEST(GameDiskModel, ReadsEverySlotAsARunOfSectorReadsDoes) {
  int slots = 0;
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    d88::D88File d88;
    ASSERT_TRUE(d88.open_memory(shape.file.data(), shape.file.size()));
    const ImageBounds bounds(d88);
    for (int i = 0; i < d88.image_count(); ++i) {
      ImageInfo image;
      ASSERT_EQ(talvenrode::read_image(d88, i, image), 0);
      if (!image.is_game_disk()) continue;
      GameDisk model;
      ASSERT_EQ(model.build(d88, image, bounds), 0);
      for (const SlotModel& slot : model.slots()) {
        SCOPED_TRACE("image " + std::to_string(i) + " slot " + std::to_string(slot.slot));
        const PlainRead plain = plain_read(d88, slot.entry);
        EXPECT_EQ(slot.read.written, plain.read.written);
        EXPECT_EQ(slot.read.readable, plain.read.readable);
        Bytes bytes(static_cast<std::size_t>(slot.entry.size), 0xEE);
        ASSERT_TRUE(model.read_file(d88, slot, bytes.data()));
        EXPECT_TRUE(bytes == plain.bytes) << d88test::byte_differences(bytes, plain.bytes);
        ++slots;
      }
    }
  }
  EXPECT_GT(slots, 100);
}

// A model is built, and a disk asked whether it reads only its own bytes, whichever image
// the reader has selected: none, that disk, or another; the selection stays as it was.
TEST(GameDiskModel, LeavesTheReadersSelectedImageAsItWas) {
  const Bytes file =
      d88test::concat({GameDiskBuilder().file(0, 3, 0, d88test::pattern(4000, 1)).image().build(),
                       GameDiskBuilder().file(0, 5, 0, d88test::pattern(300, 2)).image().build()});
  d88::D88File d88;
  ASSERT_TRUE(d88.open_memory(file.data(), file.size()));
  const ImageBounds bounds(d88);
  for (int i = 0; i < d88.image_count(); ++i) {
    ImageInfo image;
    ASSERT_EQ(talvenrode::read_image(d88, i, image), 0);
    ASSERT_TRUE(image.is_game_disk());
    for (const int selected : {-1, 0, 1}) {
      SCOPED_TRACE("image " + std::to_string(i) + " selected " + std::to_string(selected));
      d88.select_image(selected);
      GameDisk model;
      ASSERT_EQ(model.build(d88, image, bounds), 0);
      EXPECT_EQ(model.slots().size(), 1u);
      EXPECT_EQ(d88.current_image(), selected);
      EXPECT_TRUE(talvenrode::reads_only_its_own(d88, bounds, i, nullptr));
      EXPECT_EQ(d88.current_image(), selected);
    }
  }
}

}  // namespace
