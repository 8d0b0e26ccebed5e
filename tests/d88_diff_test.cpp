// The comparison of two D88 files as data: each kind of change to a D88 file against the
// differences it must give, and only those, so that a file is named only when its own
// bytes or entry differ and nothing that differs goes unsaid.

#include "compare/d88_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testing/image_builder.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::TrackBuilder;
using talvenrode::D88Difference;
using talvenrode::HeaderField;
using talvenrode::ImageDifference;

/// A disk of the game with three files and room after them, and an image that is not one.
struct Pair {
  // File 0 ends at byte 300 of a room that runs to 512, where file 1 starts (offsets count in 256
  // bytes). File 2 is 80 bytes longer than the five 1024-byte sectors of a track. The cases below
  // rely on these places: bytes 300 and 310 of track 0 belong to no file, while track 2, sector 5
  // lies inside file 2.
  GameDiskBuilder game = GameDiskBuilder()
                             .name("GAME")
                             .file(0, 0, 0, d88test::pattern(300, 1))
                             .file(1, 0, 2, d88test::pattern(1500, 2))
                             .file(2, 2, 0, d88test::pattern(5200, 3));
  ImageBuilder other = ImageBuilder().name("OTHER").track(
      0, TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5)).sector(0, 0, 2, 1, Bytes(256, 1)));

  // Puts a changed game image in front of the same second image, so the game is image 0 and the
  // other one image 1 in the expected lines.
  Bytes build(const ImageBuilder& game_image) const {
    return d88test::concat({game_image.build(), other.build()});
  }
  Bytes build() const { return build(game.image()); }
};

/// Every difference in one line each, as the test names them.
std::vector<std::string> summary(const D88Difference& difference) {
  // The lines come in a fixed order: for an image its presence, header fields, files, sectors,
  // byte ranges, records and cut-off, and after the images the storage line. The expected lists
  // are compared as vectors and must keep to this order.
  std::vector<std::string> lines;
  for (const ImageDifference& image : difference.images) {
    const std::string at = "image " + std::to_string(image.index) + " ";
    if (!image.a.present || !image.b.present) {
      lines.push_back(at + "only in " + (image.a.present ? "a" : "b"));
    }
    // Indexed by the numeric value of HeaderField, so the names must stand in the order of its
    // enumerators.
    const char* names[] = {"name", "write-protect", "media", "size", "disk"};
    for (const HeaderField field : image.fields) {
      lines.push_back(at + names[static_cast<int>(field)]);
    }
    for (const auto& file : image.files) {
      lines.push_back(at + "file " + std::to_string(file.slot) +
                      (!file.a.used   ? " only in b"
                       : !file.b.used ? " only in a"
                                      : ""));
    }
    for (const auto& sector : image.sectors) {
      lines.push_back(at + "sector " + std::to_string(sector.track) + "/" +
                      std::to_string(sector.sector));
    }
    for (const auto& bytes : image.bytes) {
      lines.push_back(at + "bytes " + std::to_string(bytes.track) + "/" +
                      std::to_string(bytes.sector) + " " + std::to_string(bytes.offset) + "+" +
                      std::to_string(bytes.length));
    }
    for (const auto& record : image.records) {
      // Presence is told first, then data. " fields" is therefore said only of a record that both
      // sides have with no difference in data reported.
      lines.push_back(at + "record " + std::to_string(record.track) + " R" +
                      std::to_string(record.r) +
                      (!record.a.present     ? " only in b"
                       : !record.b.present   ? " only in a"
                       : record.data_differs ? " data"
                                             : " fields"));
    }
    // A track number below 0 stands for a comparison that was not cut short.
    if (image.cut_off_track >= 0) {
      lines.push_back(at + "cut off at " + std::to_string(image.cut_off_track));
    }
  }
  if (difference.stored_differently()) lines.push_back("stored differently");
  return lines;
}

D88Difference compare(const Bytes& a, const Bytes& b) {
  return talvenrode::compare_d88(a.data(), a.size(), b.data(), b.size());
}

/// `bytes` with the byte at `offset` of the data of track `track`, sector `r` of image 0
/// (a disk of the game, its tracks in index order and sectors 1..5) set to `value`.
Bytes with_data_byte(Bytes bytes, int track, int r, int offset, std::uint8_t value) {
  // Skips the 688-byte header, then whole tracks of five records, each 16 bytes of record header
  // and 1024 of data. Track 1, sector 3, offset 700 is 688 + 5200 + 2080 + 16 + 700 = 8684. This
  // holds only while the records before it have their full length. `bytes` is a copy, so the
  // caller's file stays as it was.
  bytes[688 + static_cast<std::size_t>(track) * 5 * 1040 + static_cast<std::size_t>(r - 1) * 1040 +
        16 + static_cast<std::size_t>(offset)] = value;
  return bytes;
}

// Compares the base file with a changed one and expects exactly the listed lines, then does the
// same with the sides swapped. The lambdas hold `pair` and `base` by reference and change copies
// of the builders, so no case sees another's change.
TEST(D88Diff, EachChangeGivesItsDifferenceAndNoOther) {
  const Pair pair;
  const Bytes base = pair.build();
  struct Case {
    std::string what;
    std::function<Bytes()> changed;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the same bytes", [&] { return base; }, {}},
      {"a byte of a file", [&] { return with_data_byte(base, 0, 1, 5, 0x55); }, {"image 0 file 0"}},
      {"a size in the catalogue, not its entry's bytes too",
       [&] {
         // Only the size goes from 1500 to 1400. The catalogue bytes that hold it, and the 100
         // data bytes the file gives up, must not turn up as byte ranges as well.
         GameDiskBuilder game = pair.game;
         return pair.build(game.entry(1, 0, 2, 1400).image());
       },
       {"image 0 file 1"}},
      {"a slot used on one side only",
       [&] {
         GameDiskBuilder game = pair.game;
         return pair.build(game.entry(7, 9, 0, 100).image());
       },
       {"image 0 file 7 only in b"}},
      {"a byte no file covers",
       [&] { return with_data_byte(base, 1, 3, 700, 0x41); },
       {"image 0 bytes 1/3 700+1"}},
      {"bytes in a file's room past its end, and two ranges in one sector",
       [&] { return with_data_byte(with_data_byte(base, 0, 1, 300, 1), 0, 1, 310, 2); },
       {"image 0 bytes 0/1 300+1", "image 0 bytes 0/1 310+1"}},
      {"a byte of the catalogue that no entry holds",
       [&] { return with_data_byte(base, 79, 1, 16, 0x77); },
       {"image 0 bytes 79/1 16+1"}},
      {"the entry bytes of an unused slot",
       [&] { return with_data_byte(base, 79, 3, 0x0B00 + 4 * 9 - 2048, 5); },
       {"image 0 bytes 79/3 804+1"}},
      {"a data sector's status byte",
       [&] {
         // Record 1 is the second on the track, which is sector 2. No file lies on track 6, so the
         // sector line stands alone.
         ImageBuilder image = pair.game.image();
         image.track_at(6).records()[1].status = 0xB0;
         return pair.build(image);
       },
       {"image 0 sector 6/2"}},
      {"a data sector cut short, inside a file",
       [&] {
         // Losing 512 of the 1024 bytes shortens the image too, which is why its size is reported
         // beside the file and the sector.
         ImageBuilder image = pair.game.image();
         image.track_at(2).records()[4].data.resize(512);
         return pair.build(image);
       },
       {"image 0 size", "image 0 file 2", "image 0 sector 2/5"}},
      {"the write-protect flag",
       [&] {
         Bytes bytes = base;
         bytes[0x1A] = 0x10;
         return bytes;
       },
       {"image 0 write-protect"}},
      {"the name and the media type of the other image",
       [&] {
         ImageBuilder other = pair.other;
         other.name("OTHER 2").media_type(0x10);
         return d88test::concat({pair.game.build(), other.build()});
       },
       {"image 1 name", "image 1 media"}},
      {"the disk number, which every file's name follows",
       [&] {
         // File names follow the disk number, yet no file line is expected: a changed number alone
         // does not make the files differ.
         GameDiskBuilder game = pair.game;
         return pair.build(game.disk_number(2).image());
       },
       {"image 0 disk"}},
      {"a record of the other image",
       [&] {
         ImageBuilder other = pair.other;
         other.track_at(0).records()[1].data[9] = 7;
         return d88test::concat({pair.game.build(), other.build()});
       },
       {"image 1 record 0 R2 data"}},
      {"a record's deleted mark, and a record on one side only",
       [&] {
         ImageBuilder other = pair.other;
         other.track_at(0).records()[0].deleted = 0x10;
         // The new track makes the image longer, hence the size line, and its record has no
         // partner in `a`.
         other.track(5, TrackBuilder().sector(2, 1, 1, 1, Bytes(256, 0)));
         return d88test::concat({pair.game.build(), other.build()});
       },
       {"image 1 size", "image 1 record 0 R1 fields", "image 1 record 5 R1 only in b"}},
      {"a record the game never reads",
       [&] {
         ImageBuilder image = pair.game.image();
         // The game's sectors are R1 to R5. R9 lies outside them and is reported as a record, not
         // as a sector or a byte range.
         image.track_at(0).sector(0, 0, 9, 3, Bytes(1024, 0));
         return pair.build(image);
       },
       {"image 0 size", "image 0 record 0 R9 only in b"}},
      {"an image on one side only",
       [&] {
         return d88test::concat({base, ImageBuilder().name("THIRD").build()});
       },
       {"image 2 only in b"}},
      {"a track stored in another order",
       [&] {
         ImageBuilder image = pair.game.image();
         auto& records = image.track_at(3).records();
         // The same records with the same IDs and data, only in reverse order. Nothing differs as
         // data, so just the storage line remains.
         std::reverse(records.begin(), records.end());
         return pair.build(image);
       },
       {"stored differently"}},
      {"bytes past the last image",
       [&] {
         // Ten bytes are too few for a 688-byte header, so they make no third image.
         return d88test::concat({base, Bytes(10, 0)});
       },
       {"stored differently"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes changed = c.changed();
    const D88Difference difference = compare(base, changed);
    EXPECT_EQ(difference.error, 0);
    // `same` speaks of the bytes of the files, not of the list: a reordered track gives no image
    // line and is still not the same.
    EXPECT_EQ(difference.same, changed == base);
    EXPECT_EQ(summary(difference), c.expected);
    // Each way round alike, with the sides swapped.
    std::vector<std::string> reversed;
    for (std::string line : c.expected) {
      // Swaps the sides by way of a placeholder. "only in b" becomes "only in #", is passed over
      // by the second step and ends as "only in a". With two direct replacements the second would
      // undo the first.
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"only in b", "only in #"},
                                     {"only in a", "only in b"},
                                     {"only in #", "only in a"}}) {
        const std::size_t at = line.find(from);
        if (at != std::string::npos) line.replace(at, from.size(), to);
      }
      reversed.push_back(line);
    }
    EXPECT_EQ(summary(compare(changed, base)), reversed) << "b against a";
  }
}

TEST(D88Diff, TellsEachSideOfAFile) {
  const Pair pair;
  GameDiskBuilder moved = pair.game;
  // Gives slot 1 a new place, size and contents, so that its two sides differ in every value
  // checked below.
  moved.file(1, 4, 3, d88test::pattern(1000, 9));
  const D88Difference difference = compare(pair.build(), pair.build(moved.image()));
  ASSERT_EQ(difference.images.size(), 1u);
  // Asserted, not expected, because the next line takes a reference to the first element.
  ASSERT_EQ(difference.images[0].files.size(), 1u);
  const talvenrode::FileDifference& file = difference.images[0].files[0];
  EXPECT_EQ(file.slot, 1);
  EXPECT_EQ(file.a.name, "FILE0001");
  EXPECT_EQ(file.a.entry.start_track, 0);
  // Offset 2 in units of 256 bytes; on the other side 3 gives 768.
  EXPECT_EQ(file.a.entry.start_offset, 512);
  EXPECT_EQ(file.a.entry.size, 1500);
  EXPECT_EQ(file.b.entry.start_track, 4);
  EXPECT_EQ(file.b.entry.start_offset, 768);
  EXPECT_EQ(file.b.entry.size, 1000);
  EXPECT_TRUE(file.a.written && file.b.written);
  EXPECT_NE(file.a.crc32, file.b.crc32);
  // Where slot 1 lay before, and where it lies now, its bytes are its own on one side:
  // no range of them is reported besides the file.
  EXPECT_TRUE(difference.images[0].bytes.empty());
}

TEST(D88Diff, AFileWhoseRecordsRunOnIsComparedAsFarAsABudgetGoes) {
  d88test::WalkBomb bomb;
  bomb.images = 2;
  bomb.tracks = 164;
  bomb.chain_records = 70000;
  const Bytes a = bomb.build();
  Bytes b = a;
  // Turns one bit of the last byte, whatever its value, so that the two files are never equal.
  b.back() ^= 1;
  const auto start = std::chrono::steady_clock::now();
  const D88Difference difference = compare(a, b);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(difference.error, 0);
  ASSERT_FALSE(difference.images.empty());
  // The comparison has to say where it stopped, or the part it left out would pass for equal.
  EXPECT_GE(difference.images[0].cut_off_track, 0);
  // Not a timing target (that is the benchmark's): a sign the budget holds at all.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 60);
}

}  // namespace
