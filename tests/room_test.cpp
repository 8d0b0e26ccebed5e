// A file's room and grow room, as the disk model gives them (and list shows them),
// against what insert then does: the room is the largest size it takes in place, and the
// grow room the largest it takes with --grow, one byte more being refused either way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "insert/insert_plan.h"
#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;

struct RoomCase {
  const char* name;
  d88test::ImageBuilder disk;  // slot 0 is the file that grows
  int room;
  int grow_room;
  bool shared = false;  // another entry claims its bytes: in place it is refused anyway
};

std::vector<RoomCase> room_cases() {
  const Bytes file = pattern(300, 1);
  d88test::ImageBuilder missing_after = GameDiskBuilder().file(0, 3, 0, file).image();
  auto& track3 = missing_after.track_at(3).records();
  track3.erase(track3.begin() + 2);  // sector 3: 2,048 bytes from the file's start
  d88test::ImageBuilder short_after = GameDiskBuilder().file(0, 3, 0, file).image();
  short_after.track_at(3).records()[1].data.resize(700);
  return {
      {"the next file where its room ends",
       GameDiskBuilder().file(0, 3, 0, file).file(1, 3, 2, file).image(), 512, 512},
      {"the next file two units on",
       GameDiskBuilder().file(0, 3, 0, file).file(1, 3, 4, file).image(), 512, 1024},
      {"a file that begins before its room ends and runs past it",
       GameDiskBuilder().file(0, 3, 0, file).entry(1, 3, 1, 2000).file(2, 4, 0, file).image(), 512,
       512, true},
      {"the catalogue after it", GameDiskBuilder().file(0, 78, 0x12, file).image(), 512, 512},
      {"a missing sector after it", missing_after, 512, 2048},
      {"a short sector after it", short_after, 512, 1024 + 700},
      {"the disk's last track", GameDiskBuilder().tracks(4).file(0, 3, 0x12, file).image(), 512,
       512},
      {"nothing after it for a whole file's size", GameDiskBuilder().file(0, 3, 0, file).image(),
       512, 65535},
  };
}

/// What insert makes of slot 0 of `disk` edited to `size` bytes.
talvenrode::InsertPlan insert(const Bytes& disk, int size, bool grow) {
  Bytes held = disk;
  d88::D88File d88;
  d88.open_memory(held.data(), held.size());
  talvenrode::MemoryEdits edits;
  edits.files["000/FILE0000"] = pattern(static_cast<std::size_t>(size), 9);
  talvenrode::InsertOptions options;
  options.grow = grow;
  return talvenrode::plan_insert(d88, held, edits, options);
}

TEST(Room, IsWhatInsertTakesInPlaceAndWithGrow) {
  for (const RoomCase& c : room_cases()) {
    SCOPED_TRACE(c.name);
    const Bytes disk = c.disk.build();
    d88::D88File d88;
    ASSERT_TRUE(d88.open_memory(disk.data(), disk.size()));
    talvenrode::ImageInfo image;
    ASSERT_EQ(talvenrode::read_image(d88, 0, image), 0);
    talvenrode::GameDisk model;
    ASSERT_EQ(model.build(d88, image, talvenrode::ImageBounds(d88)), 0);
    const talvenrode::SlotModel& slot = *model.slot(0);
    EXPECT_EQ(slot.room, c.room);
    EXPECT_EQ(slot.grow_room, c.grow_room);

    EXPECT_EQ(insert(disk, slot.room, false).ok(), !c.shared) << "the room in place";
    EXPECT_FALSE(insert(disk, slot.room + 1, false).ok()) << "a byte more in place";
    EXPECT_EQ(insert(disk, slot.grow_room, true).ok(), !c.shared) << "the grow room";
    if (slot.grow_room < talvenrode::kMaxFileSize) {
      EXPECT_FALSE(insert(disk, slot.grow_room + 1, true).ok()) << "a byte more with --grow";
    }
  }
}

}  // namespace
