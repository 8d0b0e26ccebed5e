// The insert library on disks that are hard to come by through the command: sectors that
// are short or lie outside their image, tracks that alias each other, files that run
// into the catalogue. Each case names what the plan refuses, with its figures.

#include "insert/inserter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/layout.h"

#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;
using talvenrode::Refusal;
using talvenrode::RefusalKind;

const char* kind_name(RefusalKind kind) {
  switch (kind) {
    case RefusalKind::kEmpty:
      return "empty";
    case RefusalKind::kTooLarge:
      return "too large";
    case RefusalKind::kNoRoom:
      return "no room";
    case RefusalKind::kOverwritesFile:
      return "overwrites file";
    case RefusalKind::kOverwritesCatalogue:
      return "overwrites catalogue";
    case RefusalKind::kMissingSector:
      return "missing sector";
    case RefusalKind::kShortSector:
      return "short sector";
    case RefusalKind::kOutsideImage:
      return "outside image";
    case RefusalKind::kReadsBackWrong:
      return "reads back wrong";
    case RefusalKind::kChangesFile:
      return "changes file";
    case RefusalKind::kChangesCatalogue:
      return "changes catalogue";
    case RefusalKind::kSameDiskNumber:
      return "same disk number";
  }
  return "?";
}

/// A refusal as one line of its kind, file and the figures that kind has.
std::string shown(const Refusal& refusal) {
  std::string text = std::string(kind_name(refusal.kind)) + " " + refusal.path;
  switch (refusal.kind) {
    case RefusalKind::kNoRoom:
      return text + " room " + std::to_string(refusal.room) + " free " +
             std::to_string(refusal.free_after);
    case RefusalKind::kOverwritesFile:
      return text + " over " + refusal.other;
    case RefusalKind::kShortSector:
      text += " holds " + std::to_string(refusal.length) + " of " + std::to_string(refusal.needed);
      [[fallthrough]];
    case RefusalKind::kMissingSector:
    case RefusalKind::kOutsideImage:
      return text + " at " + std::to_string(refusal.track) + "/" + std::to_string(refusal.sector);
    default:
      return text;
  }
}

std::int32_t track_entry(const Bytes& image, int track) {
  const std::size_t at = 0x20 + 4 * static_cast<std::size_t>(track);
  return static_cast<std::int32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                   static_cast<std::uint32_t>(image[at + 3]) << 24);
}

struct PlanCase {
  const char* name;
  Bytes d88;
  std::vector<std::pair<std::string, Bytes>> edits;
  std::vector<std::string> refusals;
};

std::vector<PlanCase> plan_cases() {
  const Bytes file = pattern(100, 1);
  // Image 1's track 5 is image 0's, reached back through a negative track entry.
  const Bytes first = GameDiskBuilder().name("A").file(0, 5, 0, file).build();
  const Bytes borrowing =
      GameDiskBuilder()
          .name("B")
          .disk_number(2)
          .file(0, 5, 0, file)
          .image()
          .track_offset(5, track_entry(first, 5) - static_cast<std::int32_t>(first.size()))
          .build();
  const Bytes aliased = d88test::concat({first, borrowing});

  d88test::ImageBuilder short_sector = GameDiskBuilder().file(0, 3, 0, pattern(3000, 2)).image();
  short_sector.track_at(3).records()[1].data.resize(512);

  const Bytes into_catalogue = GameDiskBuilder().file(0, 78, 0x13, pattern(600, 3)).build();
  const Bytes in_catalogue = GameDiskBuilder().file(0, 79, 0, pattern(100, 4)).build();
  const Bytes at_the_last_track = GameDiskBuilder().tracks(6).file(0, 5, 0x13, file).build();
  return {
      {"a write onto a track another image borrows",
       aliased,
       {{"000/FILE0000", pattern(100, 9)}},
       {"overwrites file 000/FILE0000 over 001/FILE1000"}},
      {"a write onto a track borrowed from another image",
       aliased,
       {{"001/FILE1000", pattern(100, 9)}},
       {"outside image 001/FILE1000 at 5/1"}},
      {"a short sector within the run",
       short_sector.build(),
       {{"000/FILE0000", pattern(3000, 9)}},
       {"short sector 000/FILE0000 holds 512 of 1024 at 3/2"}},
      {"bytes of a file that lie in the catalogue track",
       into_catalogue,
       {{"000/FILE0000", pattern(600, 9)}},
       {"overwrites catalogue 000/FILE0000"}},
      {"a file in the catalogue's own free space",
       in_catalogue,
       {{"000/FILE0000", pattern(100, 9)}},
       {"overwrites catalogue 000/FILE0000"}},
      {"free bytes end where the disk's tracks do",
       at_the_last_track,
       {{"000/FILE0000", pattern(300, 9)}},
       {"no room 000/FILE0000 room 256 free 0"}},
  };
}

TEST(InsertPlan, RefusesWhatTheDiskWouldNotReadBackRight) {
  for (const PlanCase& plan_case : plan_cases()) {
    SCOPED_TRACE(plan_case.name);
    talvenrode::MemoryEdits edits;
    for (const auto& [path, bytes] : plan_case.edits) edits.files[path] = bytes;
    const talvenrode::InsertPlan plan =
        talvenrode::plan_insert(plan_case.d88.data(), plan_case.d88.size(), edits, {});
    std::vector<std::string> refusals;
    for (const Refusal& refusal : plan.refusals) refusals.push_back(shown(refusal));
    EXPECT_EQ(refusals, plan_case.refusals);
    EXPECT_TRUE(plan.output.empty());
  }
}

TEST(InsertPlan, OutputNamesAreThoseExtractionGives) {
  const struct {
    const char* name;
    bool output;
  } cases[] = {{"FILE0000", true},      {"FILE2541FF", true}, {"FILE-1000", true},
               {"FILE000", false},      {"FILE001a", false},  {"file0000", false},
               {"FILE0000.txt", false}, {"FILEX000", false},  {"FILE-000", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talvenrode::is_output_name(c.name), c.output);
  }
}

}  // namespace
