// What d88info shows, as a second front end calls it: the D88 file as bytes in memory, and
// the images' headers, tracks and records compared field by field, with no file system.

#include "commands/image_info.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::Record;
using d88test::TrackBuilder;
using Id = std::array<std::uint8_t, 4>;

// The two numbers choose what is listed, and -1 leaves one unchosen: neither gives the image
// headers, an image alone gives its tracks, and an image with a track gives that track's records.
ImageInfoResult info_of(Bytes bytes, int image = -1, int track = -1) {
  return image_info({Source::in_memory("disk.d88", std::move(bytes)), image, track});
}

// Sectors are numbered from 1 and have size code 1, which stands for 256 bytes (128 shifted left
// by 1). side(1, 2) therefore gives the ids {0, 1, 1, 1} and {0, 1, 2, 1}.
TrackBuilder side(int h, int sectors) {
  TrackBuilder track;
  for (int r = 1; r <= sectors; ++r) track.sector(0, h, r, 1, Bytes(256, 0));
  return track;
}

// Five sectors on two tracks, and an entry for track 5 that points far beyond the end of the
// image. The gap at tracks 2 to 4 shows that only tracks with an entry are listed.
Bytes first_image() {
  return ImageBuilder()
      .name("ALPHA")
      .media_type(0x10)
      .track(0, side(0, 3))
      .track(1, side(1, 2))
      .track_offset(5, 99999)
      .build();
}

Bytes second_image() {
  // The fields get values that differ from one another, so that two of them swapped in the listing
  // would be noticed.
  Record marked;
  marked.r = 2;
  marked.n = 1;
  marked.data = Bytes(256, 0xE5);
  marked.density = 0x40;
  marked.deleted = 0x10;
  marked.status = 0xB0;
  // The record claims five sectors though the track holds one. The listing is expected to give the
  // 5 as recorded and still find a single record.
  marked.count = 5;
  return ImageBuilder().name("SECOND").track(2, TrackBuilder().record(marked)).build();
}

TEST(ImageInfoCommandTest, GivesTheHeaderOfEveryImage) {
  const Bytes first = first_image();
  const Bytes second = second_image();
  const ImageInfoResult result = info_of(d88test::concat({first, second}));
  EXPECT_TRUE(result.report.notices().empty());
  ASSERT_EQ(result.images.size(), 2u);
  // The images lie end to end, so the second one's offset is the first one's size.
  const struct {
    std::int64_t offset;
    std::size_t size;
    int media_type;
    const char* name;
  } expected[] = {{0, first.size(), 0x10, "ALPHA"},
                  {static_cast<std::int64_t>(first.size()), second.size(), 0x00, "SECOND"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const ImageHeader& header = result.images[static_cast<std::size_t>(i)];
    EXPECT_EQ(header.index, i);
    EXPECT_EQ(header.offset, expected[i].offset);
    EXPECT_EQ(header.size, static_cast<std::int32_t>(expected[i].size));
    EXPECT_EQ(header.media_type, expected[i].media_type);
    EXPECT_EQ(header.name, expected[i].name);
  }
  // With no image chosen, only the headers are filled in.
  EXPECT_TRUE(result.tracks.empty());
  EXPECT_TRUE(result.records.empty());
}

TEST(ImageInfoCommandTest, GivesThePresentTracksOfOneImageWithTheirSectorIds) {
  const ImageInfoResult result = info_of(d88test::concat({first_image(), second_image()}), 0);
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.images.empty());
  ASSERT_EQ(result.tracks.size(), 3u);
  EXPECT_EQ(result.tracks[0].track, 0);
  // The first track begins directly after the 688 bytes of header and track table.
  EXPECT_EQ(result.tracks[0].offset, 688);
  EXPECT_EQ(result.tracks[0].ids, (std::vector<Id>{{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}}));
  EXPECT_EQ(result.tracks[1].track, 1);
  EXPECT_EQ(result.tracks[1].ids, (std::vector<Id>{{0, 1, 1, 1}, {0, 1, 2, 1}}));
  // A track whose entry lies outside the image is present, with no records.
  EXPECT_EQ(result.tracks[2].track, 5);
  EXPECT_EQ(result.tracks[2].offset, 99999);
  EXPECT_TRUE(result.tracks[2].ids.empty());
}

TEST(ImageInfoCommandTest, GivesTheRecordsOfOneTrack) {
  const Bytes first = first_image();
  const ImageInfoResult result = info_of(d88test::concat({first, second_image()}), 1, 2);
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_EQ(result.image_offset, static_cast<std::int64_t>(first.size()));
  ASSERT_EQ(result.records.size(), 1u);
  const d88::RecordInfo& record = result.records[0];
  // Record offsets count from the start of the file, not of the image. Taking off image_offset
  // gives the place within the image: again 688, as this is its only track.
  EXPECT_EQ(record.offset - result.image_offset, 688);
  EXPECT_EQ((Id{record.c, record.h, record.r, record.n}), (Id{0, 0, 2, 1}));
  EXPECT_EQ(record.count, 5);
  EXPECT_EQ(record.density, 0x40);
  EXPECT_EQ(record.deleted, 0x10);
  EXPECT_EQ(record.status, 0xB0);
  EXPECT_EQ(record.length, 256);
  EXPECT_EQ(record.present, 256);
  // A track the image lacks, and one past the table, have none.
  for (const int track : {1, 163, 164}) {
    SCOPED_TRACE(track);
    // The track table has 164 entries, 0 to 163, so 163 is the last valid number and 164 the first
    // beyond it. Both give an empty list without a notice, as track 1 does, which this image has
    // no data for.
    const ImageInfoResult none = info_of(second_image(), 0, track);
    EXPECT_TRUE(none.report.notices().empty());
    EXPECT_TRUE(none.records.empty());
  }
}

TEST(ImageInfoCommandTest, CutsOffTheListingOfAnImageAfter65535Records) {
  TrackBuilder long_track;
  // The sector number is a single byte, so it wraps after 255 and ids repeat. Records without data
  // keep 40,000 of them small.
  for (int r = 0; r < 40000; ++r) long_track.sector(0, 0, r & 0xFF, 0, {});
  const ImageInfoResult result = info_of(
      ImageBuilder().track(0, long_track).track(1, long_track).track(2, side(0, 3)).build(), 0);
  // The limit is counted over the image, not per track: 40,000 records of the first track leave
  // 65,535 − 40,000 = 25,535 for the second. Track 2 is then not listed at all.
  ASSERT_EQ(result.tracks.size(), 2u);
  EXPECT_EQ(result.tracks[0].ids.size(), 40000u);
  EXPECT_EQ(result.tracks[1].ids.size(), 25535u);
  EXPECT_FALSE(result.report.failed());
  // The cut is met while listing, so no notice counts as coming before it. The quirks tested below
  // are found on opening and give 1.
  EXPECT_EQ(result.before_listing, 0u);
  ASSERT_EQ(result.report.notices().size(), 1u);
  EXPECT_EQ(result.report.notices()[0].severity, Severity::kWarning);
  const auto* cut = std::get_if<ListingCut>(&result.report.notices()[0].problem);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->shown, "disk.d88");
  EXPECT_EQ(cut->image, 0);
  EXPECT_EQ(cut->records, kMaxListedRecords);
}

// The expected fields of one InputProblem.
struct Met {
  Severity severity;
  InputFault fault;
  int image;
  // Sizes in bytes for an image cut short. For an image that does not exist, `held` is the number
  // of images there are: 2 in the case that asks for image 2.
  std::int64_t recorded, held;
};

struct Case {
  const char* name;
  Bytes bytes;
  int image;
  std::vector<Met> met;  // in order
  // How many of the notices come before the listing. Asking for an image that does not exist gives
  // 0 although it is an error, since the file itself opened without complaint.
  std::size_t before_listing;
  std::size_t listed;  // headers or tracks
};

TEST(ImageInfoCommandTest, RefusesWhatIsNoD88FileOrHasNoSuchImageAndWarnsOfQuirks) {
  // Two copies of this with 100 bytes taken off the end make a second image whose header records
  // more than the file holds. The warning names image 1 even when the tracks of image 0 are asked
  // for.
  const Bytes image = ImageBuilder().track(0, side(0, 3)).build();
  const std::int64_t size = static_cast<std::int64_t>(image.size());
  const Case cases[] = {
      {"empty", {}, -1, {{Severity::kError, InputFault::kShorterThanHeader, 0, 0, 0}}, 1, 0},
      {"a size below a header",
       ImageBuilder().disk_size(-5).build(),
       0,
       {{Severity::kError, InputFault::kFirstImageTooSmall, 0, -5, 0}},
       1,
       0},
      {"no image 2",
       d88test::concat({image, image}),
       2,
       {{Severity::kError, InputFault::kNoSuchImage, 2, 0, 2}},
       0,
       0},
      {"the last image cut short",
       d88test::concat({image, Bytes(image.begin(), image.end() - 100)}),
       -1,
       {{Severity::kWarning, InputFault::kCutShort, 1, size, size - 100}},
       1,
       2},
      {"more than 64 images",
       d88test::concat(std::vector<Bytes>(65, ImageBuilder().build())),
       -1,
       {{Severity::kWarning, InputFault::kImagesPastLimit, 0, 0, 0}},
       1,
       64},
      {"a quirk, then the tracks",
       d88test::concat({image, Bytes(image.begin(), image.end() - 100)}),
       0,
       {{Severity::kWarning, InputFault::kCutShort, 1, size, size - 100}},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageInfoResult result = info_of(c.bytes, c.image);
    // Asserted first, because the loop below indexes the report by the positions of `met`.
    ASSERT_EQ(result.report.notices().size(), c.met.size());
    for (std::size_t i = 0; i < c.met.size(); ++i) {
      const Notice<ImageInfoProblem>& notice = result.report.notices()[i];
      EXPECT_EQ(notice.severity, c.met[i].severity);
      const auto* problem = std::get_if<InputProblem>(&notice.problem);
      ASSERT_NE(problem, nullptr);
      EXPECT_EQ(problem->fault, c.met[i].fault);
      EXPECT_EQ(problem->shown, "disk.d88");
      EXPECT_EQ(problem->image, c.met[i].image);
      EXPECT_EQ(problem->recorded, c.met[i].recorded);
      EXPECT_EQ(problem->held, c.met[i].held);
    }
    EXPECT_EQ(result.before_listing, c.before_listing);
    // A request fills either the headers or the tracks, so the sum is the length of whichever was
    // listed: 64 headers for 65 images, and one track for the last case.
    EXPECT_EQ(result.images.size() + result.tracks.size(), c.listed);
  }
}

}  // namespace
}  // namespace talvenrode::commands
