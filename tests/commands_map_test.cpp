// map as a second front end calls it: the D88 files as bytes in memory, the SVG to memory,
// the text and JSON rendered from the result, all compared field by field, with no file
// system.

#include "commands/map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <variant>

#include "six_file_disk.h"
#include "testing/image_builder.h"
#include "view/map_json.h"
#include "view/map_svg.h"
#include "view/map_text.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

/// The disk of six files, an image that is no disk of the game, and disk 2 of the game.
Bytes three_images() {
  // The order fixes the index of each image in the file: 0 for disk 1, 1 for OTHER, 2 for disk 2.
  // The tests below ask for images by these numbers.
  return d88test::concat({six_file_disk::game_disk().build(),
                          d88test::ImageBuilder().name("OTHER").build(),
                          d88test::GameDiskBuilder().name("SECOND").disk_number(2).build()});
}

MapRequest request_of(Bytes bytes, int image = -1) {
  // The form, the SVG output and the file to compare against keep their defaults; a test sets
  // those it needs on the returned request.
  MapRequest request;
  request.input = Source::in_memory("disk.d88", std::move(bytes));
  request.image = image;
  return request;
}

TEST(MapCommandTest, MapsEachDiskOfTheGameAndNotesTheImagesThatAreNone) {
  const MapResult result = map(request_of(three_images()));
  ASSERT_FALSE(result.report.failed());
  // With all images asked for, one that cannot be mapped is passed over with a note, and the
  // report does not count as failed.
  ASSERT_EQ(result.report.notices().size(), 1u);
  const Notice<MapProblem>& notice = result.report.notices()[0];
  EXPECT_EQ(notice.severity, Severity::kNote);
  const auto* none = std::get_if<NotMapped>(&notice.problem);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->shown, "disk.d88");
  EXPECT_EQ(none->image, 1);
  EXPECT_EQ(none->name, "OTHER");
  EXPECT_EQ(none->check, DiskCheck::kCatalogueUnreadable);

  const view::MapDocument& document = result.document;
  EXPECT_EQ(document.file, "disk.d88");
  EXPECT_EQ(document.shown, "disk.d88");
  EXPECT_EQ(document.against_file, "");
  // OTHER leaves no gap in the list, so a position here is not an index in the file: images[1] is
  // image 2, as its index field tells.
  ASSERT_EQ(document.images.size(), 2u);
  const view::MapImage& disk = document.images[0];
  EXPECT_EQ(disk.index, 0);
  EXPECT_EQ(disk.name_utf8, "TALVENRODE 1");
  EXPECT_EQ(disk.disk_number, 1);
  EXPECT_EQ(disk.last_track, 79);
  // Tracks 0 to 79 with five sectors each, 400 in all, whether or not a file lies on them.
  EXPECT_EQ(disk.sectors.size(), 80u * 5);
  EXPECT_FALSE(disk.against.made);
  EXPECT_TRUE(disk.unit_bytes.empty());  // read only to be compared
  // The expected place of each file, by slot. Room is the size rounded up to whole blocks of 256
  // bytes: 300 takes 2 blocks, 512 bytes, and 3000 takes 12, 3072 bytes.
  const struct {
    int track, offset, size, room;
  } files[] = {{3, 0x0000, 300, 512}, {3, 0x0800, 1000, 1024}, {3, 0x1300, 200, 256},
               {4, 0x0800, 100, 256}, {78, 0x1000, 100, 256},  {10, 0x0100, 3000, 3072}};
  ASSERT_EQ(disk.files.size(), 6u);
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const view::MapFile& file = disk.files[static_cast<std::size_t>(slot)];
    EXPECT_EQ(file.slot, slot);
    EXPECT_EQ(file.name, "FILE000" + std::to_string(slot));
    EXPECT_EQ(file.entry.start_track, files[slot].track);
    EXPECT_EQ(file.entry.start_offset, files[slot].offset);
    EXPECT_EQ(file.entry.size, files[slot].size);
    EXPECT_EQ(file.room, files[slot].room);
  }
  EXPECT_EQ(document.images[1].index, 2);
  EXPECT_EQ(document.images[1].disk_number, 2);
  EXPECT_TRUE(document.images[1].files.empty());

  // The one image asked for, mapped as among all.
  const MapResult second = map(request_of(three_images(), 2));
  // Image 1 was not asked for here, so it gets no note.
  EXPECT_TRUE(second.report.notices().empty());
  ASSERT_EQ(second.document.images.size(), 1u);
  // A copy cut down to image 2 keeps the document's own fields, so equal JSON shows that asking
  // for one image alters neither those nor the image's entry, as far as the JSON tells them.
  view::MapDocument only = result.document;
  only.images = {result.document.images[1]};
  EXPECT_EQ(view::map_json(second.document), view::map_json(only));
}

TEST(MapCommandTest, WritesTheSvgToMemoryAndLeavesTextAndJsonToTheCaller) {
  MapRequest request = request_of(three_images());
  request.form = MapForm::kSvg;
  MemorySink sink;
  // The output refers to the sink, which is read back after the call, so the sink must outlive
  // every use of the request.
  request.svg = WholeOutput::to_sink("the SVG", sink);
  const MapResult result = map(request);
  ASSERT_FALSE(result.report.failed());
  EXPECT_TRUE(result.svg_written);
  const std::string svg(sink.bytes().begin(), sink.bytes().end());
  // With position 0, rfind can match only at the very start, so this tests a prefix.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg, view::map_svg(result.document));

  // Text and JSON are the renderers' of the same document, and write nothing.
  for (const MapForm form : {MapForm::kText, MapForm::kJson}) {
    // A fresh sink each round, still set as the SVG output, so that it is the form which keeps it
    // empty.
    MemorySink unused;
    request.form = form;
    request.svg = WholeOutput::to_sink("the SVG", unused);
    const MapResult rendered = map(request);
    EXPECT_FALSE(rendered.svg_written);
    EXPECT_TRUE(unused.bytes().empty());
    // The document does not depend on the form asked for: rendered as SVG here, it gives the same
    // bytes as were written above.
    EXPECT_EQ(view::map_svg(rendered.document), svg);
    EXPECT_EQ(view::map_text(rendered.document, false).rfind("image 0 \"TALVENRODE 1\"\n", 0), 0u);
    EXPECT_NE(view::map_json(rendered.document).find("\"file\": \"disk.d88\""), std::string::npos);
  }
}

TEST(MapCommandTest, AgainstTheDiskBeforeAnEditMarksWhatChanged) {
  MapRequest request =
      request_of(six_file_disk::game_disk()
                     .file(1, 3, 0x08, six_file_disk::flipped(six_file_disk::kFile1, 280))
                     .build());
  // The edited disk is the input and the unedited one is what it is held against. The two names
  // differ so that a mix-up of them in the document would show.
  request.against = Source::in_memory("old.d88", six_file_disk::game_disk().build());
  const MapResult result = map(request);
  ASSERT_TRUE(result.report.notices().empty());
  EXPECT_EQ(result.document.against_file, "old.d88");
  EXPECT_EQ(result.document.against_shown, "old.d88");
  ASSERT_EQ(result.document.images.size(), 1u);
  const view::Comparison& against = result.document.images[0].against;
  EXPECT_TRUE(against.made);
  EXPECT_EQ(against.count, 1);
  // Byte 280 of a file at track 3 offset 0x0800: sector 3, its second unit.
  const std::size_t changed = 3 * 20 + (3 - 1) * 4 + 1;
  // A unit is 256 bytes, 4 to a sector and 20 to a track. The file starts at 2048, so its byte 280
  // is at 2328 in the track, in unit 9, and the index is 3 * 20 + 9 = 69. The ASSERT keeps that
  // index inside the vector.
  ASSERT_GT(against.units.size(), changed);
  EXPECT_TRUE(against.units[changed]);
  ASSERT_EQ(against.files.size(), 1u);
  EXPECT_EQ(against.files[0].slot, 1);
  EXPECT_EQ(against.files[0].name, "FILE0001");
  EXPECT_EQ(against.files[0].change, view::FileChange::kChanged);
}

/// A sink that takes no byte, as a full disk.
class FullSink : public ByteSink {
 public:
  // The failure is returned as an errno value, which the notice must hand on in its error field.
  int write(const std::uint8_t*, std::size_t) override { return ENOSPC; }
};

struct Refused {
  const char* name;
  MapRequest request;
  /// The one notice, an error: what it is about, and its kind.
  std::string shown;
  // 0 is InputProblem, 1 is WriteProblem and 2 is NotMapped, so a change in the variant's order
  // breaks the rows below.
  std::size_t kind;  // the index of MapProblem's alternative
  // Held as an int because the two problems have different enums; for NotMapped it is 0 and not
  // compared.
  int fault;         // its fault, for an InputProblem or a WriteProblem
};

TEST(MapCommandTest, RefusesWhatCannotBeMapped) {
  // Declared ahead of the cases because one request refers to it until the loop has run.
  FullSink full;
  std::vector<Refused> cases;
  cases.push_back({"no D88 file", request_of({}), "disk.d88", 0,
                   static_cast<int>(InputFault::kShorterThanHeader)});
  cases.push_back({"no image 3", request_of(three_images(), 3), "disk.d88", 0,
                   static_cast<int>(InputFault::kNoSuchImage)});
  // The same image that is only a note among all is an error when it is the one asked for.
  cases.push_back(
      {"image 1 asked for, no disk of the game", request_of(three_images(), 1), "disk.d88", 2, 0});
  MapRequest old_empty = request_of(three_images(), 0);
  // The input itself is good, so the fault can only come from the older file, and the notice has
  // to name that one.
  old_empty.against = Source::in_memory("old.d88", Bytes(100, 0));
  cases.push_back({"OLD no D88 file", old_empty, "old.d88", 0,
                   static_cast<int>(InputFault::kShorterThanHeader)});
  // Before the D88 file is read, which would be refused too.
  MapRequest nameless = request_of({});
  nameless.form = MapForm::kSvg;
  nameless.svg = WholeOutput::named("", "the SVG", nullptr);
  cases.push_back(
      {"an SVG path that is empty", nameless, "", 1, static_cast<int>(WriteFault::kRefused)});
  // Image 0 alone, because asking for all would add the note on image 1 and break the check for a
  // single notice.
  MapRequest unwritten = request_of(three_images(), 0);
  unwritten.form = MapForm::kSvg;
  // No name is given for the sink, so the notice shows it as "-".
  unwritten.svg = WholeOutput::to_sink("the SVG", full);
  cases.push_back({"an SVG that does not arrive", unwritten, "-", 1,
                   static_cast<int>(WriteFault::kCannotWriteSink)});

  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.name);
    const MapResult result = map(refused.request);
    EXPECT_TRUE(result.report.failed());
    EXPECT_FALSE(result.svg_written);
    ASSERT_EQ(result.report.notices().size(), 1u);
    const Notice<MapProblem>& notice = result.report.notices()[0];
    EXPECT_EQ(notice.severity, Severity::kError);
    // Fixes which alternative is held, so the chain below takes the branch meant for this row and
    // cannot pass by skipping its checks.
    ASSERT_EQ(notice.problem.index(), refused.kind);
    if (const auto* input = std::get_if<InputProblem>(&notice.problem)) {
      EXPECT_EQ(static_cast<int>(input->fault), refused.fault);
      EXPECT_EQ(input->shown, refused.shown);
    } else if (const auto* write = std::get_if<WriteProblem>(&notice.problem)) {
      EXPECT_EQ(static_cast<int>(write->fault), refused.fault);
      EXPECT_EQ(write->name, refused.shown);
      // The empty path fails before any write, so only the sink's failure has an ENOSPC to
      // compare.
      if (write->fault == WriteFault::kCannotWriteSink) {
        EXPECT_EQ(write->error, ENOSPC);
      }
    } else if (const auto* none = std::get_if<NotMapped>(&notice.problem)) {
      EXPECT_EQ(none->shown, refused.shown);
      EXPECT_EQ(none->image, 1);
      EXPECT_EQ(none->name, "OTHER");
    }
  }
}

}  // namespace
}  // namespace talvenrode::commands
