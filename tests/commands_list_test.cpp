// list as a second front end calls it: a request with the D88 file as bytes in memory,
// and the result compared field by field, with no file system.

#include "commands/list.h"

#include <gtest/gtest.h>

#include "patch/crc32.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

// The default image of -1 asks for every image in the file; a number from 0 up names one image.
ListRequest request_of(Bytes bytes, int image = -1) {
  return {Source::in_memory("disk.d88", std::move(bytes)), image};
}

TEST(ListCommandTest, ListsEveryFileOfADiskInMemory) {
  // Two images joined end to end make one D88 file, so the game disk is image 0 and OTHER is image
  // 1.
  const ListResult result = list(request_of(d88test::concat(
      {six_file_disk::game_disk().build(), d88test::ImageBuilder().name("OTHER").build()})));
  ASSERT_TRUE(result.report.notices().empty());
  ASSERT_EQ(result.images.size(), 2u);
  const ImageListing& disk = result.images[0];
  EXPECT_TRUE(disk.image.is_game_disk());
  EXPECT_EQ(disk.image.disk_number, 1);
  ASSERT_EQ(disk.files.size(), 6u);
  // Indexed by slot in the loop, so the order here must be that of the slots. The ASSERT on six
  // files keeps the index inside this array.
  const Bytes* contents[] = {&six_file_disk::kFile0, &six_file_disk::kFile1,
                             &six_file_disk::kFile2, &six_file_disk::kFile3,
                             &six_file_disk::kFile4, &six_file_disk::kFile5};
  for (std::size_t i = 0; i < disk.files.size(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const FileListing& file = disk.files[i];
    EXPECT_EQ(file.slot.slot, static_cast<int>(i));
    EXPECT_EQ(file.name, "FILE000" + std::to_string(i));
    EXPECT_EQ(file.path, "000/" + file.name);
    EXPECT_EQ(file.slot.entry.size, contents[i]->size());
    EXPECT_EQ(file.crc32, bps::crc32(contents[i]->data(), contents[i]->size()));
  }
  // An image that is no disk of the game stays in the result with no files and causes no notice,
  // whereas map leaves it out and adds a note.
  EXPECT_FALSE(result.images[1].image.is_game_disk());
  EXPECT_TRUE(result.images[1].files.empty());
}

struct Refused {
  const char* name;
  Bytes bytes;
  int image;
  InputFault fault;
};

TEST(ListCommandTest, RefusesWhatIsNoD88FileOrHasNoSuchImage) {
  // The first two rows leave the image at -1, so only the length can be at fault: 0 and 100 bytes,
  // both below the 688 of a D88 header. The third file is whole but holds image 0 alone.
  const Refused cases[] = {
      {"empty", {}, -1, InputFault::kShorterThanHeader},
      {"short", Bytes(100, 0), -1, InputFault::kShorterThanHeader},
      {"no image 1", six_file_disk::game_disk().build(), 1, InputFault::kNoSuchImage},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.name);
    const ListResult result = list(request_of(refused.bytes, refused.image));
    ASSERT_EQ(result.report.notices().size(), 1u);
    const Notice<InputProblem>& notice = result.report.notices()[0];
    EXPECT_EQ(notice.severity, Severity::kError);
    EXPECT_EQ(notice.problem.fault, refused.fault);
    EXPECT_EQ(notice.problem.shown, "disk.d88");
    EXPECT_TRUE(result.report.failed());
    EXPECT_TRUE(result.images.empty());
  }
}

}  // namespace
}  // namespace talvenrode::commands
