// The insert library on disks that are hard to come by through the command: sectors that
// are short or lie outside their image, tracks that alias each other, files that run
// into the catalogue or share their bytes. Each case names what the plan refuses, with
// its figures, so that turning a check off or getting a figure wrong fails a case.

#include "insert/insert_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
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
    case RefusalKind::kNoFreeRun:
      return "no free run";
    case RefusalKind::kNoSuchSlot:
      return "no such slot";
    case RefusalKind::kEntryNotBlank:
      return "entry not blank";
  }
  return "?";
}

/// A refusal as one line of its kind, file and the figures that kind has.
std::string shown(const Refusal& refusal) {
  std::string text = std::string(kind_name(refusal.kind)) + " " + refusal.path;
  switch (refusal.kind) {
    case RefusalKind::kNoRoom: {
      const talvenrode::RoomFigures& room = refusal.room();
      return text + " room " + std::to_string(room.room) + " free " +
             std::to_string(std::max(room.grow_room - room.room, 0));
    }
    case RefusalKind::kOverwritesFile:
    case RefusalKind::kOverwritesCatalogue: {
      const talvenrode::Overwrites& overwrites = refusal.overwrites();
      for (const std::string& other : overwrites.others) text += " over " + other;
      if (overwrites.more > 0) text += " and " + std::to_string(overwrites.more) + " more";
      if (overwrites.catalogue) text += " over the catalogue";
      if (overwrites.catalogue &&
          (overwrites.catalogue_image != refusal.image || overwrites.catalogue_track != 79)) {
        text += " of " + std::to_string(overwrites.catalogue_image) + " through " +
                std::to_string(overwrites.catalogue_track);
      }
      return text + ", " + std::to_string(overwrites.overlap) + " bytes";
    }
    case RefusalKind::kShortSector:
      text += " holds " + std::to_string(refusal.sector().holds) + " of " +
              std::to_string(refusal.sector().needed);
      [[fallthrough]];
    case RefusalKind::kMissingSector:
    case RefusalKind::kOutsideImage:
      text += " at " + std::to_string(refusal.sector().track) + "/" +
              std::to_string(refusal.sector().sector);
      if (refusal.sector().other_image >= 0) {
        text += " within " + std::to_string(refusal.sector().other_image);
      }
      return text;
    case RefusalKind::kNoFreeRun: {
      const talvenrode::FreeRunFigures& run = refusal.free_run();
      return text + " needs " + std::to_string(run.units) + " largest " +
             std::to_string(run.largest) + " at " + std::to_string(run.largest_track) + "/" +
             std::to_string(run.largest_offset) + (run.reserved ? " outside reserved" : "");
    }
    case RefusalKind::kNoSuchSlot:
      return text + " slot " + std::to_string(refusal.empty_slot().slot);
    case RefusalKind::kEntryNotBlank:
      return text + " slot " + std::to_string(refusal.empty_slot().slot) + " holds " +
             std::to_string(refusal.empty_slot().track) + "/" +
             std::to_string(refusal.empty_slot().offset);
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
  bool grow = false;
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

  // Image 1's catalogue track is image 0's, so its size fields lie in image 0's bytes.
  const Bytes catalogue_borrowing =
      GameDiskBuilder()
          .name("B")
          .file(0, 5, 0, file)
          .image()
          .track_offset(79, track_entry(first, 79) - static_cast<std::int32_t>(first.size()))
          .build();
  const Bytes borrowed_catalogue = d88test::concat({first, catalogue_borrowing});

  // Image 1's negative size puts image 2 where image 0 lies, so that image 0's bytes are
  // image 2's too.
  const Bytes overlaid =
      d88test::concat({first, d88test::ImageBuilder()
                                  .name("N")
                                  .disk_size(-static_cast<std::int32_t>(first.size()))
                                  .build()});

  d88test::ImageBuilder short_sector = GameDiskBuilder().file(0, 3, 0, pattern(3000, 2)).image();
  short_sector.track_at(3).records()[1].data.resize(512);

  const Bytes into_catalogue = GameDiskBuilder().file(0, 78, 0x13, pattern(600, 3)).build();
  const Bytes in_catalogue = GameDiskBuilder().file(0, 79, 0, pattern(100, 4)).build();
  const Bytes at_the_last_track = GameDiskBuilder().tracks(6).file(0, 5, 0x13, file).build();

  // The catalogue read from a record in track 20's sector 1, where a file lies: from its
  // offset 324 on, past the record's header; the disk's own, then image 1's through a
  // negative entry.
  d88test::ImageBuilder lodging = GameDiskBuilder().file(0, 20, 0, pattern(600, 12)).image();
  lodging.track_offset(79, lodging.lodge(20, 0, 308, lodging.track_at(79)));
  const Bytes catalogue_lent =
      d88test::lend_catalogue(GameDiskBuilder().file(0, 20, 0, pattern(600, 12)).image(),
                              GameDiskBuilder().name("B").disk_number(2).image(), 20, 0, 308);

  // Room is counted in whole units: a file of exactly one unit has no more.
  const Bytes one_unit = GameDiskBuilder().file(0, 3, 0, pattern(256, 5)).build();
  // Sector 1 of track 3 holds 512 bytes: growing could take 256 after the room, no more.
  d88test::ImageBuilder short_after_room = GameDiskBuilder().file(0, 3, 0, file).image();
  short_after_room.track_at(3).records()[0].data.resize(512);

  // Slots that name the same bytes, each edited to bytes of its own.
  const auto sharing = [](int slots) {
    GameDiskBuilder disk;
    for (int slot = 0; slot < slots; ++slot) disk.entry(slot, 3, 0, 100);
    return disk.build();
  };
  std::vector<std::pair<std::string, Bytes>> each_its_own;
  for (int slot = 0; slot < 5; ++slot) {
    each_its_own.push_back({"000/" + talvenrode::output_name(1, slot), pattern(100, 20 + slot)});
  }

  // Track 4's sector 1 is a record whose header lies in the last 16 bytes of slot 0's
  // data: writing slot 0 moves where slot 1 is read from without a byte of slot 1's.
  const std::uint8_t header[16] = {2, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04};
  Bytes slot0 = pattern(256, 6);
  std::copy(std::begin(header), std::end(header), slot0.end() - 16);
  GameDiskBuilder moving;
  moving.file(0, 3, 0, slot0).entry(1, 4, 0, 100);
  d88test::ImageBuilder moving_image = moving.image();
  const Bytes moving_built = moving_image.build();
  moving_image.track_offset(4, track_entry(moving_built, 3) + 16 + 240);
  Bytes moved = slot0;
  moved[240] = 9;  // no longer track 4's ID

  // The same, with track 4 holding a second sector 1 after the first, whose data differs:
  // writing slot 0 makes slot 1 be read from that one, whose bytes no write touches.
  const std::uint8_t first_r1[16] = {2, 0, 1, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0};
  const std::uint8_t second_r1[16] = {2, 0, 1, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0};
  Bytes run = pattern(240, 7);  // slot 0, its last 16 bytes track 4's first header
  run.insert(run.end(), std::begin(first_r1), std::end(first_r1));
  const Bytes slot1_bytes = pattern(100, 8);
  run.insert(run.end(), slot1_bytes.begin(), slot1_bytes.end());
  run.insert(run.end(), std::begin(second_r1), std::end(second_r1));
  const Bytes other = pattern(100, 10);
  run.insert(run.end(), other.begin(), other.end());
  GameDiskBuilder rerouting;
  rerouting.file(0, 3, 0, run).entry(0, 3, 0, 256).entry(1, 4, 0, 100);
  d88test::ImageBuilder rerouting_image = rerouting.image();
  rerouting_image.track_offset(4, track_entry(rerouting_image.build(), 3) + 16 + 240);
  Bytes rerouted(run.begin(), run.begin() + 256);
  rerouted[242] = 9;  // the first record is no longer sector 1

  // Growing onto another file is refused where it lies, also with the bytes it holds.
  const Bytes next = pattern(300, 11);
  const Bytes neighbours = GameDiskBuilder().file(0, 3, 0, file).file(1, 3, 1, next).build();
  Bytes grown_onto_next = file;
  grown_onto_next.resize(256);
  grown_onto_next.insert(grown_onto_next.end(), next.begin(), next.begin() + 44);

  // A slot the disk gives nothing of: a file of as many zeros is no copy of it, but an edit.
  const Bytes unreadable = GameDiskBuilder().entry(0, 200, 0, 64).build();
  return {
      {"a write onto a track another image borrows",
       aliased,
       {{"000/FILE0000", pattern(100, 9)}},
       {"overwrites file 000/FILE0000 over 001/FILE1000, 100 bytes"}},
      {"a write onto a track borrowed from another image",
       aliased,
       {{"001/FILE1000", pattern(100, 9)}},
       {"outside image 001/FILE1000 at 5/1"}},
      {"a size field in a catalogue borrowed from another image",
       borrowed_catalogue,
       {{"001/FILE0000", pattern(100, 9)}},
       {"outside image 001/FILE0000 at 79/3"}},
      {"a write where another image lies too",
       overlaid,
       {{"000/FILE0000", pattern(100, 9)}},
       {"outside image 000/FILE0000 at 5/1 within 2"}},
      {"a short sector within the run",
       short_sector.build(),
       {{"000/FILE0000", pattern(3000, 9)}},
       {"short sector 000/FILE0000 holds 512 of 1024 at 3/2"}},
      {"bytes of a file that lie in the catalogue track",
       into_catalogue,
       {{"000/FILE0000", pattern(600, 9)}},
       {"overwrites catalogue 000/FILE0000 over the catalogue, 344 bytes"}},
      {"a file in the catalogue's own free space",
       in_catalogue,
       {{"000/FILE0000", pattern(100, 9)}},
       {"overwrites catalogue 000/FILE0000 over the catalogue, 100 bytes"}},
      {"a file over the catalogue read from its track 20",
       lodging.build(),
       {{"000/FILE0000", pattern(600, 9)}},
       {"overwrites catalogue 000/FILE0000 over the catalogue of 0 through 20, 276 bytes"}},
      {"a file over another image's catalogue read from its track 20",
       catalogue_lent,
       {{"000/FILE0000", pattern(600, 9)}},
       {"overwrites catalogue 000/FILE0000 over the catalogue of 1 through 20, 276 bytes"}},
      {"free bytes end where the disk's tracks do",
       at_the_last_track,
       {{"000/FILE0000", pattern(300, 9)}},
       {"no room 000/FILE0000 room 256 free 0"}},
      {"a file of one whole unit has no more room",
       one_unit,
       {{"000/FILE0000", pattern(257, 9)}},
       {"no room 000/FILE0000 room 256 free 65279"}},
      {"free bytes end where a short sector does",
       short_after_room.build(),
       {{"000/FILE0000", pattern(300, 9)}},
       {"no room 000/FILE0000 room 256 free 256"}},
      {"two files written on the same bytes",
       sharing(2),
       {each_its_own[0], each_its_own[1]},
       {"overwrites file 000/FILE0001 over 000/FILE0000, 100 bytes"}},
      {"files written on the same bytes, one line each",
       sharing(5),
       each_its_own,
       {"overwrites file 000/FILE0000 over 000/FILE0001 over 000/FILE0002 and 1 more, 100 bytes",
        "overwrites file 000/FILE0001 over 000/FILE0000 over 000/FILE0002 and 1 more, 100 bytes",
        "overwrites file 000/FILE0002 over 000/FILE0000 over 000/FILE0001 and 1 more, 100 bytes",
        "overwrites file 000/FILE0003 over 000/FILE0000 over 000/FILE0001 and 1 more, 100 bytes",
        "overwrites file 000/FILE0004 over 000/FILE0000 over 000/FILE0001 and 2 more, 100 "
        "bytes"}},
      {"a write that moves the sector another file is read from",
       moving_image.build(),
       {{"000/FILE0000", moved}},
       {"changes file 000/FILE0001"}},
      {"a write that makes another file be read from another record",
       rerouting_image.build(),
       {{"000/FILE0000", rerouted}},
       {"changes file 000/FILE0001"}},
      {"growing onto another file with the bytes it holds",
       neighbours,
       {{"000/FILE0000", grown_onto_next}},
       {"overwrites file 000/FILE0000 over 000/FILE0001, 44 bytes"},
       true},
      {"a slot the disk gives nothing of",
       unreadable,
       {{"000/FILE0000", Bytes(64, 0)}},
       {"missing sector 000/FILE0000 at 200/1"}},
  };
}

TEST(InsertPlan, RefusesWhatTheDiskWouldNotReadBackRight) {
  for (const PlanCase& plan_case : plan_cases()) {
    SCOPED_TRACE(plan_case.name);
    talvenrode::MemoryEdits edits;
    for (const auto& [path, bytes] : plan_case.edits) edits.files[path] = bytes;
    Bytes held = plan_case.d88;
    d88::D88File d88;
    ASSERT_TRUE(d88.open_memory(held.data(), held.size()));
    talvenrode::InsertOptions options;
    options.grow = plan_case.grow;
    const talvenrode::InsertPlan plan = talvenrode::plan_insert(d88, held, edits, options);
    std::vector<std::string> refusals;
    for (const Refusal& refusal : plan.refusals) refusals.push_back(shown(refusal));
    EXPECT_EQ(refusals, plan_case.refusals);
    EXPECT_FALSE(plan.ok());
  }
}

TEST(InsertPlan, OutputNamesAreThoseExtractionGives) {
  const struct {
    const char* name;
    bool output;
    int slot;  // that of any disk
  } cases[] = {{"FILE0000", true, 0},       {"FILE2541FF", true, 0x1FF}, {"FILE-1000", true, 0},
               {"FILE000", false, -1},      {"FILE001a", false, -1},     {"file0000", false, -1},
               {"FILE0000.txt", false, -1}, {"FILEX000", false, -1},     {"FILE-000", false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talvenrode::is_output_name(c.name), c.output);
    EXPECT_EQ(talvenrode::slot_of_output_name(c.name), c.slot);
  }
  const struct {
    const char* name;
    int disk_number;
    int slot;
  } slots[] = {{"FILE001A", 1, 0x1A},  {"FILE2541FF", 255, 0x1FF}, {"FILE-1000", 0, 0},
               {"FILE0200", 1, 0x200}, {"FILE0FFF", 1, 0xFFF},     {"FILE1000", 1, -1},
               {"FILE001a", 1, -1},    {"FILE00", 1, -1},          {"FILE00001", 1, -1},
               {"FILE0001A", 10, -1}};
  for (const auto& c : slots) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talvenrode::slot_of_output_name(c.name, c.disk_number), c.slot);
  }
}

// ---- Placing files in free space --------------------------------------------------------

/// What extraction gives for every used slot of every disk of the game in `file`, read as
/// one run of sector reads a slot rather than through the disk model: by path, the bytes
/// of each intact file, and "not intact" for any other.
std::map<std::string, Bytes> extracted(const Bytes& file) {
  std::map<std::string, Bytes> files;
  d88::D88File d88;
  d88.open_memory(file.data(), file.size());
  for (int i = 0; i < d88.image_count(); ++i) {
    talvenrode::Catalogue catalogue;
    if (!d88.select_image(i) ||
        talvenrode::read_catalogue(d88, catalogue) != talvenrode::DiskCheck::kGameDisk) {
      continue;
    }
    for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) {
      const talvenrode::CatalogueEntry entry = catalogue.entry(slot);
      if (entry.size == 0) continue;
      const int wanted = entry.start_offset + entry.size;
      Bytes run(static_cast<std::size_t>(wanted), 0);
      const int got =
          d88.read_sectors(entry.start_track, talvenrode::first_data_sector(entry.start_track),
                           talvenrode::kDataSectors, run.data(), wanted);
      const std::string text = "not intact";
      files[talvenrode::output_path(talvenrode::Layout::kImageDirectories, i,
                                    catalogue.disk_number(), slot)] =
          got == wanted ? Bytes(run.begin() + entry.start_offset, run.end())
                        : Bytes(text.begin(), text.end());
    }
  }
  return files;
}

/// A change as one line of its name, sizes and where it went.
std::string shown(const talvenrode::FileChange& change) {
  const std::string name = talvenrode::output_name(change.disk_number, change.slot) + " ";
  const auto place = [](int track, int offset) {
    return std::to_string(track) + "/" + std::to_string(offset);
  };
  switch (change.placement) {
    case talvenrode::Placement::kInPlace:
      break;
    case talvenrode::Placement::kMoved:
      return name + std::to_string(change.old_size) + " -> " + std::to_string(change.new_size) +
             " moved from " + place(change.old_track, change.old_offset) + " to " +
             place(change.track, change.offset) + (change.could_grow ? " (could grow)" : "");
    case talvenrode::Placement::kAdded:
      return name + "added " + std::to_string(change.new_size) + " at " +
             place(change.track, change.offset);
  }
  return name + std::to_string(change.old_size) + " -> " + std::to_string(change.new_size);
}

// One disk of the game whose files fill track 0 and the start of track 1:
//   slot 0  track 0 unit 0,    300 bytes
//   slot 1  track 0 unit 2,  4,000 bytes
//   slot 2  track 0 unit 18,   500 bytes: its room ends with the track
//   slot 3  track 1 unit 0,  1,000 bytes: its last unit is not free whole, and free units
//           follow it from track 1 offset 1,024 (unit 4) on
GameDiskBuilder packed() {
  GameDiskBuilder disk;
  disk.file(0, 0, 0, pattern(300, 30))
      .file(1, 0, 2, pattern(4000, 31))
      .file(2, 0, 18, pattern(500, 32))
      .file(3, 1, 0, pattern(1000, 33));
  return disk;
}

/// Puts data, bytes of no file that are no filler, into `units` units of track `track`
/// from unit `first` on.
void put_data(d88test::ImageBuilder& image, int track, int first, int units) {
  for (int unit = first; unit < first + units; ++unit) {
    Bytes& data = image.track_at(track).records()[static_cast<std::size_t>(unit / 4)].data;
    std::fill_n(data.begin() + unit % 4 * 256, 256, 0x41);
  }
}

talvenrode::InsertOptions relocating(const std::vector<int>& reserved = {}, bool grow = false) {
  talvenrode::InsertOptions options;
  options.relocate = true;
  options.grow = grow;
  for (const int track : reserved) options.reserved.set(static_cast<std::size_t>(track));
  return options;
}

talvenrode::InsertOptions adding(bool relocate = true) {
  talvenrode::InsertOptions options = relocating();
  options.relocate = relocate;
  options.add = true;
  return options;
}

talvenrode::InsertOptions flat(talvenrode::InsertOptions options) {
  options.layout = talvenrode::Layout::kFlat;
  return options;
}

std::vector<int> tracks(int first, int last) {
  std::vector<int> all;
  for (int track = first; track <= last; ++track) all.push_back(track);
  return all;
}

/// The D88 file of a case: `disk`, as the case bends it, and whatever else it holds. It
/// is made from the disk as it was and from the disk with the files placed alike.
using MakeD88 = std::function<Bytes(const GameDiskBuilder& disk)>;

/// The disk with its image bent by `bend`.
MakeD88 bent(std::function<void(d88test::ImageBuilder&)> bend) {
  return [bend](const GameDiskBuilder& disk) {
    d88test::ImageBuilder image = disk.image();
    bend(image);
    return image.build();
  };
}

struct PlaceCase {
  const char* name;
  std::vector<std::pair<std::string, Bytes>> edits;
  talvenrode::InsertOptions options;
  std::vector<std::string> lines;  // the changes in the order written, or the refusals
  MakeD88 d88 = [](const GameDiskBuilder& disk) { return disk.build(); };
  GameDiskBuilder disk = packed();  // image `image` of the D88 file, where files are placed
  int image = 0;
};

std::vector<PlaceCase> place_cases() {
  const std::string moved_first = "FILE0000 300 -> 1000 moved from 0/0 to ";
  // Image 1 reads a file from image 0's track 1, at offset 1,024, through a negative
  // track entry: those units are free on image 0, but not to be taken.
  const MakeD88 borrowed = [](const GameDiskBuilder& disk) {
    const Bytes first = disk.build();
    const Bytes second =
        GameDiskBuilder()
            .name("B")
            .disk_number(2)
            .file(0, 1, 4, pattern(300, 40))
            .image()
            .track_offset(1, track_entry(first, 1) - static_cast<std::int32_t>(first.size()))
            .build();
    return d88test::concat({first, second});
  };
  // Image 1, its track 0 full, borrows image 0's track 1, where its file lies at offset
  // 1,024: that track's free units are image 0's, not image 1's to place files in.
  GameDiskBuilder borrower;
  borrower.name("B")
      .disk_number(2)
      .file(0, 1, 4, pattern(300, 40))
      .file(1, 0, 0, pattern(5120, 41));
  const MakeD88 lending = [](const GameDiskBuilder& disk) {
    const Bytes first = packed().build();
    const Bytes second =
        disk.image()
            .track_offset(1, track_entry(first, 1) - static_cast<std::int32_t>(first.size()))
            .build();
    return d88test::concat({first, second});
  };
  // Image 1's catalogue is image 0's, so its entries lie in image 0's bytes.
  const MakeD88 borrowed_catalogue = [](const GameDiskBuilder& disk) {
    const Bytes first = disk.build();
    const Bytes second =
        GameDiskBuilder()
            .name("B")
            .file(0, 5, 0, pattern(100, 4))
            .image()
            .track_offset(79, track_entry(first, 79) - static_cast<std::int32_t>(first.size()))
            .build();
    return d88test::concat({first, second});
  };
  // Track 5's records lie in the data of track 1's sectors 2 and 3: a sector 1 of 1,024
  // bytes, which slot 4 is read from, then a record of zeros where track 1 has free units.
  // A file placed there with a header at that record's place gives track 5 a sector 2,
  // and slot 5, which is read from it, bytes it had none of.
  const MakeD88 nested = [](const GameDiskBuilder& disk) {
    d88test::ImageBuilder image = disk.image();
    const std::uint8_t header[16] = {2, 1, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04};
    Bytes& data = image.track_at(1).records()[1].data;
    std::copy(std::begin(header), std::end(header), data.begin() + 240);
    const Bytes built = image.build();
    image.track_offset(5, track_entry(built, 1) + 16 + 1024 + 16 + 240);
    return image.build();
  };
  // The catalogue read from a record in track 1's sector 2, over units that are free by
  // their bytes: the first 700 of it from 1/1,348, the rest up to 1/2,356.
  // Track 79 has no records of its own, so that the disk's entries are only there.
  const MakeD88 catalogue_inside = bent([](d88test::ImageBuilder& image) {
    const d88test::TrackBuilder catalogue = image.track_at(79);
    image.track(79, d88test::TrackBuilder());
    image.track_offset(79, image.lodge(1, 1, 308, catalogue));
  });
  // The same of image 1's catalogue, read back through a negative entry.
  const MakeD88 catalogue_lent = [](const GameDiskBuilder& disk) {
    return d88test::lend_catalogue(disk.image(), GameDiskBuilder().name("B").disk_number(2).image(),
                                   1, 1, 308);
  };
  Bytes header_at_the_zeros = pattern(1000, 50);
  const std::uint8_t sector_2[16] = {2, 1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
  std::copy(std::begin(sector_2), std::end(sector_2), header_at_the_zeros.begin() + 512 + 240);
  // What it takes past its room holds only zeros, as free units do.
  Bytes grown_by_zeros = pattern(1024, 53);
  grown_by_zeros.resize(2000, 0);
  const MakeD88 full_to_the_catalogue = [](const GameDiskBuilder& disk) {
    d88test::ImageBuilder image = disk.image();
    put_data(image, 1, 4, 16);
    for (int track = 2; track < 78; ++track) put_data(image, track, 0, 20);
    put_data(image, 78, 0, 17);
    return image.build();
  };
  return {
      {"first fit at the start of free space",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/1024"}},
      {"a run across a track boundary",
       {{"000/FILE0000", pattern(3300, 50)}},
       relocating(),
       {"FILE0000 300 -> 3300 moved from 0/0 to 1/2304"},
       bent([](d88test::ImageBuilder& image) { put_data(image, 1, 8, 1); })},
      {"a unit that holds data is skipped",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/1280"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[1].data[10] = 0x41; })},
      {"a sector with a status byte is skipped",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/2048"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[1].status = 0x10; })},
      {"a sector marked deleted is skipped",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/2048"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[1].deleted = 0x10; })},
      {"a run may end in the bytes a short sector has",
       {{"000/FILE0000", pattern(1500, 50)}},
       relocating(),
       {"FILE0000 300 -> 1500 moved from 0/0 to 1/1024"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[2].data.resize(512); })},
      {"no run starts past a short sector on its track",
       {{"000/FILE0000", pattern(1700, 50)}},
       relocating(),
       {"FILE0000 300 -> 1700 moved from 0/0 to 2/0"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[2].data.resize(512); })},
      {"no run starts past a missing sector on its track",
       {{"000/FILE0000", pattern(1200, 50)}},
       relocating(),
       {"FILE0000 300 -> 1200 moved from 0/0 to 2/0"},
       bent([](d88test::ImageBuilder& image) {
         auto& records = image.track_at(1).records();
         records.erase(records.begin() + 2);
       })},
      {"free units before the catalogue track",
       {{"000/FILE0000", pattern(600, 50)}},
       relocating(),
       {"FILE0000 300 -> 600 moved from 0/0 to 78/4352"},
       full_to_the_catalogue,
       packed().tracks(82)},
      {"no run reaches over the catalogue track into the free tracks after it",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {"no free run 000/FILE0000 needs 4 largest 768 at 78/4352"},
       full_to_the_catalogue,
       packed().tracks(82)},
      {"a reserved range",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(tracks(1, 2)),
       {moved_first + "3/0"}},
      {"a reserved track ends a run",
       {{"000/FILE0000", pattern(4352, 50)}},
       relocating({2}),
       {"FILE0000 300 -> 4352 moved from 0/0 to 3/0"}},
      {"two files placed in one run, in slot order",
       {{"000/FILE0002", pattern(600, 52)}, {"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/1024", "FILE0002 500 -> 600 moved from 0/4608 to 1/2048"}},
      {"a file grown where it lies takes its free bytes first, zeros or not",
       {{"000/FILE0000", pattern(1000, 50)}, {"000/FILE0003", grown_by_zeros}},
       relocating({}, true),
       {"FILE0003 1000 -> 2000", moved_first + "1/2048"}},
      {"moved, though --grow would let it grow where it lies",
       {{"000/FILE0003", pattern(2000, 53)}},
       relocating(),
       {"FILE0003 1000 -> 2000 moved from 1/0 to 1/1024 (could grow)"}},
      {"a file added to an empty slot",
       {{"000/FILE0099", pattern(700, 54)}},
       adding(false),
       {"FILE0099 added 700 at 1/1024"}},
      {"files moved and added, in slot order",
       {{"000/FILE0099", pattern(700, 54)}, {"000/FILE0000", pattern(1000, 50)}},
       adding(),
       {moved_first + "1/1024", "FILE0099 added 700 at 1/2048"}},
      {"units another image reads a file from",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/1536"},
       borrowed},
      {"units the catalogue is read from",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/2560"},
       catalogue_inside},
      {"units the catalogue is read from, adding",
       {{"000/FILE0099", pattern(700, 54)}},
       adding(false),
       {"FILE0099 added 700 at 1/2560"},
       catalogue_inside},
      {"units another image's catalogue is read from",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(),
       {moved_first + "1/2560"},
       catalogue_lent},
      {"no room left",
       {{"000/FILE0000", pattern(4352, 50)}},
       relocating(tracks(2, 78)),
       {"no free run 000/FILE0000 needs 17 largest 4096 at 1/1024 outside reserved"}},
      {"the first of the longest free runs is named",
       {{"000/FILE0000", pattern(4352, 50)}},
       relocating(tracks(3, 78)),
       {"no free run 000/FILE0000 needs 17 largest 4096 at 1/1024 outside reserved"},
       bent([](d88test::ImageBuilder& image) {
         put_data(image, 2, 0, 1);
         put_data(image, 2, 17, 3);
       })},
      {"no unit free at all",
       {{"000/FILE0000", pattern(1000, 50)}},
       relocating(tracks(1, 78)),
       {"no free run 000/FILE0000 needs 4 largest 0 at -1/0 outside reserved"}},
      {"the largest free run is what files placed before leave",
       {{"000/FILE0000", pattern(8704, 50)}, {"000/FILE0002", pattern(600, 52)}},
       relocating(tracks(3, 78)),
       {"no free run 000/FILE0002 needs 3 largest 512 at 2/4608 outside reserved"}},
      {"an empty slot whose entry still holds a place",
       {{"000/FILE0099", pattern(700, 54)}},
       adding(),
       {"entry not blank 000/FILE0099 slot 153 holds 5/512"},
       [](const GameDiskBuilder& disk) { return disk.build(); },
       packed().entry(0x99, 5, 2, 0)},
      {"a name past the catalogue's last slot",
       {{"000/FILE0200", pattern(700, 54)}},
       adding(),
       {"no such slot 000/FILE0200 slot 512"}},
      {"units of a track borrowed from another image",
       {{"001/FILE1000", pattern(1000, 50)}},
       relocating(),
       {"FILE1000 300 -> 1000 moved from 1/1024 to 2/0"},
       lending,
       borrower,
       1},
      {"an entry in a catalogue borrowed from another image",
       {{"001/FILE0000", pattern(1000, 50)}},
       relocating(),
       {"outside image 001/FILE0000 at 79/3"},
       borrowed_catalogue},
      {"a placed file that gives a file another sector to be read from",
       {{"000/FILE0000", header_at_the_zeros}},
       relocating(),
       {"changes file 000/FILE0005"},
       nested,
       packed().entry(4, 5, 0, 100).entry(5, 5, 4, 100)},
      {"a file that fits its room, but not where it lies, is refused rather than moved",
       {{"000/FILE0003", pattern(1000, 60)}},
       relocating(),
       {"short sector 000/FILE0003 holds 512 of 1000 at 1/1"},
       bent([](d88test::ImageBuilder& image) { image.track_at(1).records()[0].data.resize(512); })},
      {"an empty file added", {{"000/FILE0099", {}}}, adding(), {"empty 000/FILE0099"}},
      {"a file added, flat",
       {{"FILE0099", pattern(700, 54)}},
       flat(adding()),
       {"FILE0099 added 700 at 1/1024"}},
      {"a name past the catalogue's last slot, flat",
       {{"FILE0FFF", pattern(700, 54)}},
       flat(adding()),
       {"no such slot FILE0FFF slot 4095"}},
  };
}

TEST(InsertPlan, PlacesFilesInTheFirstFreeRunThatHoldsThem) {
  for (const PlaceCase& c : place_cases()) {
    SCOPED_TRACE(c.name);
    const Bytes input = c.d88(c.disk);
    talvenrode::MemoryEdits edits;
    for (const auto& [path, bytes] : c.edits) edits.files[path] = bytes;
    Bytes held = input;
    d88::D88File d88;
    ASSERT_TRUE(d88.open_memory(held.data(), held.size()));
    const talvenrode::InsertPlan plan = talvenrode::plan_insert(d88, held, edits, c.options);
    std::vector<std::string> lines;
    for (const talvenrode::FileChange& change : plan.changes) lines.push_back(shown(change));
    if (!plan.ok()) {
      lines.clear();
      for (const Refusal& refusal : plan.refusals) lines.push_back(shown(refusal));
    }
    EXPECT_EQ(lines, c.lines);
    if (!plan.ok()) continue;

    // The builder puts each file's bytes at its new place and lists it there; the rest,
    // the old places too, it makes as before.
    GameDiskBuilder after = c.disk;
    for (const talvenrode::FileChange& change : plan.changes) {
      ASSERT_EQ(change.image, c.image);
      after.file(change.slot, change.track, static_cast<std::uint8_t>(change.offset / 256),
                 edits.files.at(change.path(c.options.layout)));
    }
    const Bytes expected = c.d88(after);
    EXPECT_TRUE(held == expected) << d88test::byte_differences(held, expected);
    std::map<std::string, Bytes> files = extracted(input);
    for (const auto& [path, bytes] : c.edits) {
      files[c.options.layout == talvenrode::Layout::kFlat ? "000/" + path : path] = bytes;
    }
    EXPECT_TRUE(extracted(held) == files) << "a file does not extract as it should";
  }
}

}  // namespace

namespace {

std::string path_of(int image, int disk_number, int slot) {
  return talvenrode::output_path(talvenrode::Layout::kImageDirectories, image, disk_number, slot);
}

talvenrode::InsertPlan plan_of(const Bytes& d88_bytes, const talvenrode::MemoryEdits& given) {
  talvenrode::MemoryEdits edits = given;
  Bytes held = d88_bytes;
  d88::D88File d88;
  EXPECT_TRUE(d88.open_memory(held.data(), held.size()));
  return talvenrode::plan_insert(d88, held, edits, talvenrode::InsertOptions{});
}

}  // namespace

// Disks are planned and read back one at a time where each reads only its own bytes; a
// later disk that reads an earlier one's makes them all be planned together, so that a
// write is still blamed for what it does to the other disk's file.
TEST(InsertPlan, ADiskThatReadsAnotherIsPlannedWithIt) {
  const Bytes file = pattern(100, 1);
  const Bytes first = GameDiskBuilder().name("A").disk_number(1).file(0, 5, 0, file).build();
  const Bytes middle = GameDiskBuilder().name("B").disk_number(2).file(0, 5, 0, file).build();
  const Bytes last =
      GameDiskBuilder()
          .name("C")
          .disk_number(3)
          .file(0, 5, 0, file)
          .image()
          .track_offset(
              5, track_entry(first, 5) - static_cast<std::int32_t>(first.size() + middle.size()))
          .build();
  talvenrode::MemoryEdits edits;
  edits.files[path_of(0, 1, 0)] = pattern(100, 2);
  edits.files[path_of(1, 2, 0)] = pattern(100, 3);
  const talvenrode::InsertPlan plan = plan_of(d88test::concat({first, middle, last}), edits);
  std::vector<std::string> refusals;
  for (const Refusal& refusal : plan.refusals) refusals.push_back(shown(refusal));
  EXPECT_EQ(refusals, std::vector<std::string>{"overwrites file " + path_of(0, 1, 0) + " over " +
                                               path_of(2, 3, 0) + ", 100 bytes"});
  std::vector<std::pair<int, int>> changes;
  for (const talvenrode::FileChange& change : plan.changes) {
    changes.emplace_back(change.image, change.slot);
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

// Each disk's read-back finds what it finds before the next disk is planned; what the
// plan refuses of every disk still comes first, then what the read-backs refuse, each in
// the order of the disks and their slots.
TEST(InsertPlan, RefusalsOfManyDisksComeInTheOrderOfTheCatalogues) {
  std::vector<Bytes> disks;
  talvenrode::MemoryEdits edits;
  std::vector<std::string> planned, read_back;
  for (int image = 0; image < 3; ++image) {
    const int number = image + 1;
    // Slots 0 and 1 name the same bytes; slot 2 is one unit long.
    disks.push_back(GameDiskBuilder()
                        .name("D")
                        .disk_number(number)
                        .entry(0, 3, 0, 100)
                        .entry(1, 3, 0, 100)
                        .file(2, 4, 0, pattern(256, 4))
                        .build());
    edits.files[path_of(image, number, 0)] = pattern(100, 10 + image);
    edits.files[path_of(image, number, 1)] = pattern(100, 20 + image);
    edits.files[path_of(image, number, 2)] = pattern(300, 30 + image);
    planned.push_back("no room " + path_of(image, number, 2) + " room 256 free 65279");
    read_back.push_back("overwrites file " + path_of(image, number, 1) + " over " +
                        path_of(image, number, 0) + ", 100 bytes");
  }
  const talvenrode::InsertPlan plan = plan_of(d88test::concat(disks), edits);
  std::vector<std::string> refusals;
  for (const Refusal& refusal : plan.refusals) refusals.push_back(shown(refusal));
  std::vector<std::string> expected = planned;
  expected.insert(expected.end(), read_back.begin(), read_back.end());
  EXPECT_EQ(refusals, expected);
}

// A disk whose write lands on a record header of its own is read back only once every
// later disk is written too: the header can lead a walk out of the disk, into bytes that
// a later disk's write changes. Here disk A's track 4 starts within the data of its file
// 0, and writing that file gives the track a first record whose length leads on to a
// second in disk B's file 0, where file 1 of A then reads the bytes it always had, until
// B's write changes them. The plan is that of all the disks planned at once, as when a
// third disk reads another's bytes.
TEST(InsertPlan, AWriteOnARecordHeaderIsReadBackWithTheLaterDisks) {
  const std::uint8_t header[16] = {2, 0, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04};
  Bytes slot0 = pattern(256, 6);
  std::copy(std::begin(header), std::end(header), slot0.end() - 16);
  const Bytes slot1 = pattern(100, 7);
  d88test::ImageBuilder a_image = GameDiskBuilder()
                                      .name("A")
                                      .disk_number(1)
                                      .tracks(6)
                                      .file(0, 5, 0, slot0)
                                      .entry(1, 4, 0, 100)
                                      .image();
  Bytes& track5 = a_image.track_at(5).records()[0].data;
  std::copy(slot1.begin(), slot1.end(), track5.begin() + 256);
  const std::int64_t at_header = track_entry(a_image.build(), 5) + 16 + 240;
  a_image.track_offset(4, static_cast<std::int32_t>(at_header));
  const Bytes a = a_image.build();

  Bytes decoy(std::begin(header), std::end(header));
  decoy.insert(decoy.end(), slot1.begin(), slot1.end());
  const Bytes more = pattern(140, 8);
  decoy.insert(decoy.end(), more.begin(), more.end());
  const Bytes b = GameDiskBuilder().name("B").disk_number(2).file(0, 0, 0, decoy).build();
  const std::int64_t at_decoy = static_cast<std::int64_t>(a.size()) + track_entry(b, 0) + 16;

  // Track 4's first record is now sector 2, its second the decoy's sector 1.
  const std::int64_t length = at_decoy - (at_header + 16);
  ASSERT_LT(length, 0x10000);
  const std::uint8_t rerouting[16] = {2,
                                      0,
                                      2,
                                      3,
                                      2,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<std::uint8_t>(length),
                                      static_cast<std::uint8_t>(length >> 8)};
  Bytes a_edit = slot0;
  std::copy(std::begin(rerouting), std::end(rerouting), a_edit.end() - 16);
  Bytes b_edit = decoy;
  std::fill_n(b_edit.begin() + 16, 100, 0x5A);
  talvenrode::MemoryEdits edits;
  edits.files[path_of(0, 1, 0)] = a_edit;
  edits.files[path_of(1, 2, 0)] = b_edit;

  // Disk C reads disk A's track 0, which no write touches: all are planned at once.
  const Bytes c =
      GameDiskBuilder()
          .name("C")
          .disk_number(3)
          .file(0, 0, 0, pattern(100, 9))
          .image()
          .track_offset(0, track_entry(a, 0) - static_cast<std::int32_t>(a.size() + b.size()))
          .build();
  const auto lines = [](const talvenrode::InsertPlan& plan) {
    std::vector<std::string> shown_lines;
    for (const talvenrode::FileChange& change : plan.changes) {
      shown_lines.push_back(std::to_string(change.image) + " " + shown(change));
    }
    for (const Refusal& refusal : plan.refusals) shown_lines.push_back(shown(refusal));
    return shown_lines;
  };
  const std::vector<std::string> apart = lines(plan_of(d88test::concat({a, b}), edits));
  EXPECT_EQ(apart, (std::vector<std::string>{"0 FILE0000 256 -> 256", "1 FILE1000 256 -> 256",
                                             "changes file " + path_of(0, 1, 1)}));
  EXPECT_EQ(apart, lines(plan_of(d88test::concat({a, b, c}), edits)));
}
