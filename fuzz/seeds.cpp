// The seed corpus of the fuzz targets, built with the test image builder.

#include "fuzz/seeds.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/bps_game.h"
#include "fuzz/bps_input.h"
#include "fuzz/insert_script.h"
#include "fuzz/reader_script.h"
#include "game_patch/game_patch.h"
#include "patch/bps_encode.h"
#include "testing/bps_builder.h"

namespace fuzz {
namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::TrackBuilder;

// Tracks are numbered by cylinder and side, 2 * cylinder + side, so the scripts below, which spell
// the sector ID out, name this one as 79, 39, 1.
constexpr int kCatalogueTrack = 79;
constexpr std::size_t kModeByte = 0x19;  // the extraction target's switch to -d
// Only arguments that are not lengths are widened to the int limits by
// ScriptCursor::next_argument. As a length, kMax stays 32767.
constexpr int kMin = INT16_MIN;          // stands for INT_MIN in a script
constexpr int kMax = INT16_MAX;          // stands for INT_MAX in a script

// Works on its own copy and sets the switch in the header of the first image only, also when the
// file holds several images. The file must be longer than kModeByte bytes.
Bytes flat(Bytes file) {
  file[kModeByte] |= 1;
  return file;
}

/// A disk of the game with a few files: within a track, across tracks, in the catalogue
/// track's free space, on missing tracks and running off the last track written.
GameDiskBuilder game_disk() {
  // The third argument of file() counts units of 256 bytes, and a track holds 5 sectors of 1024.
  // Slot 1 begins at 0x12 * 256 = 4608, so 512 of its 5120 bytes lie on track 0 and the other 4608
  // on track 1. Slot 5 begins at byte 4096 of track 2, the last one written, so only half of its
  // 2048 bytes are there. Track 90 has a place in the track table but no data, while 200 is beyond
  // the 164 entries. The insert seeds and scripts count on these positions and sizes.
  GameDiskBuilder disk;
  disk.name("TALVENRODE 1")
      .tracks(3)
      .file(0, 0, 0, d88test::pattern(300, 1))
      .file(1, 0, 0x12, d88test::pattern(0x1400, 2))
      .file(0x1A, 2, 4, d88test::pattern(100, 3))
      .file(5, 2, 0x10, d88test::pattern(0x800, 4))
      .file(0x1FF, kCatalogueTrack, 0, d88test::pattern(0x40, 5))
      .entry(3, 90, 0, 16)
      .entry(4, 200, 0, 16);
  return disk;
}

/// Only the catalogue track, with files in its free space.
GameDiskBuilder catalogue_only(std::uint8_t disk_number = 1) {
  // The disk number also seeds the file contents, so two such disks with different numbers hold
  // different bytes under the same slots. With one number for both, they are identical images.
  GameDiskBuilder disk;
  disk.name("CATALOGUE ONLY")
      .disk_number(disk_number)
      .tracks(0)
      .file(0, kCatalogueTrack, 0, d88test::pattern(0x100, disk_number))
      .file(1, kCatalogueTrack, 0x0A, d88test::pattern(0x80, disk_number + 10u));
  return disk;
}

// Reads the little-endian entry from the track table, which starts at 0x20; track 79's is at 0x20
// + 316 = 0x15C. The result counts from the start of the image, not of the file, and may be
// negative.
std::int32_t offset_of_track(const Bytes& image, int track) {
  const std::size_t at = 0x20 + 4 * static_cast<std::size_t>(track);
  // The top byte is widened to unsigned before the shift, so an entry with its high bit set does
  // not shift into the sign of an int.
  return static_cast<std::int32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                   static_cast<std::uint32_t>(image[at + 3]) << 24);
}

/// Two disks of the game whose tracks, all but the catalogue's, point into one chain of
/// records that no count ends, as in a file made to keep sector walks going, but small.
Bytes walk_bomb() {
  d88test::WalkBomb bomb;
  bomb.images = 2;
  bomb.chain_records = 1000;
  bomb.game_catalogue = true;
  return bomb.build();
}

Seeds game_seeds() {
  // Takes every 13th slot from 0 to 507, 40 in all, spread over the whole catalogue. Sizes grow
  // with the slot while the start units cycle through 0 to 10, so many entries overlap: slot 507
  // starts at unit 1 and is 508 bytes long.
  GameDiskBuilder many = catalogue_only();
  for (int slot = 0; slot < 512; slot += 13) {
    many.entry(slot, kCatalogueTrack, static_cast<std::uint8_t>(slot % 11),
               static_cast<std::uint16_t>(1 + slot));
  }
  // Both fields are at their maximum: the file starts 255 * 256 = 65280 bytes past track 0 and
  // would end at 130815, far beyond the single data track of 5120 bytes.
  GameDiskBuilder largest;
  largest.tracks(1).entry(0, 0, 0xFF, 0xFFFF);

  // A disk of the game, an image without a catalogue track, another disk of the game and a tail.
  // The 300 bytes of tail are shorter than the 688 bytes of a D88 header, so they cannot be a
  // whole image.
  const Bytes multi =
      d88test::concat({game_disk().tracks(1).build(),
                       ImageBuilder()
                           .name("UTILITY DISK")
                           .track(0, TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5)))
                           .build(),
                       catalogue_only(2).build(), Bytes(300, 0x4E)});
  // In the pair with equal disk numbers, slot 1 of the first disk starts at unit 0x13, byte 4864
  // of its track, and asks for 512 bytes where 256 are left; that is the part read. The 17
  // characters of the unterminated name fill the whole name field, leaving no room for a zero
  // byte, and the name with line breaks imitates a line of listing output.
  return {
      {"game-disk", game_disk().build()},
      {"game-disk-flat", flat(game_disk().build())},
      {"multi-image", multi},
      {"multi-image-flat", flat(multi)},
      {"catalogue-only", catalogue_only().build()},
      {"slots-spread", many.build()},
      {"largest-entry", largest.build()},
      {"wrong-label", catalogue_only().label("TALVENRODE DISC").build()},
      {"disk-number-0", catalogue_only(0).build()},
      {"disk-number-255", flat(catalogue_only(255).build())},
      // The second disk's FILE0001 replaces the first one's, which was read only in part.
      {"flat-same-disk-number",
       flat(d88test::concat({catalogue_only().entry(1, kCatalogueTrack, 0x13, 0x200).build(),
                             catalogue_only().build()}))},
      {"name-without-terminator", catalogue_only().name("0123456789ABCDEFG").build()},
      {"name-like-lines", catalogue_only().name("\n[X] -> 999\n").build()},
      {"walk-bomb", walk_bomb()},
  };
}

Seeds header_seeds() {
  // Built once only to measure it: its length and the place of its catalogue track give the
  // offsets the bent headers below need to sit exactly on a limit.
  const Bytes cat = catalogue_only().build();
  // An entry is added to the base of its own image. When the borrowing image follows cat, its base
  // is cat.size(), and t79 - cat.size() leads back to t79. With a track at 688 in an image of 5888
  // bytes, for example, the entry is -5200.
  const std::int32_t t79 = offset_of_track(cat, kCatalogueTrack);
  // A second image whose catalogue track points back into the first image.
  const Bytes borrowing =
      ImageBuilder()
          .name("BORROWING")
          .track_offset(kCatalogueTrack, t79 - static_cast<std::int32_t>(cat.size()))
          .build();
  // Headers without tracks, end to end, so that the images are counted by their headers alone. The
  // reader target requires the count to stay within d88::kMaxImages.
  std::vector<Bytes> headers(65, ImageBuilder().name("HEADER").build());
  // The disk sizes and offsets straddle the test a walk makes first: an entry greater than the
  // size field is refused, an equal one is not. So a size of t79 still admits the catalogue, while
  // an offset of size + 1 is just refused. The 687 bytes are one short of a header. An entry of
  // -16 in the first image points before the file, and one of 0x20 makes the walk read the track
  // table as sector records.
  return {
      {"empty", {}},
      {"shorter-than-header", Bytes(687, 0)},
      {"header-only", ImageBuilder().build()},
      {"many-images", d88test::concat(headers)},
      {"disk-size-zero", catalogue_only().image().disk_size(0).build()},
      {"disk-size-small", catalogue_only().image().disk_size(100).build()},
      {"disk-size-negative", catalogue_only().image().disk_size(-1).build()},
      {"disk-size-max", catalogue_only().image().disk_size(INT32_MAX).build()},
      {"disk-size-at-catalogue", catalogue_only().image().disk_size(t79).build()},
      {"track-offset-negative", d88test::concat({cat, borrowing})},
      {"track-offset-before-file",
       catalogue_only().image().track_offset(kCatalogueTrack, -16).build()},
      {"track-offset-into-header",
       catalogue_only().entry(2, 0, 0, 64).image().track_offset(0, 0x20).build()},
      {"track-offset-past-size",
       catalogue_only()
           .image()
           .track_offset(kCatalogueTrack, static_cast<std::int32_t>(cat.size()) + 1)
           .build()},
  };
}

/// Images whose catalogue track or data track has bent records.
Seeds record_seeds() {
  // Each call bends a fresh copy of the game disk, so a seed carries one defect and none from its
  // neighbours. The edit must take the builder by reference, or its change is lost.
  auto bent = [](auto edit) {
    ImageBuilder image = game_disk().image();
    edit(image);
    return image.build();
  };
  // With the catalogue written first, a cut leaves a disk of the game with files cut short.
  const Bytes cut = game_disk().image().write_first(kCatalogueTrack).build();
  // Every record carries the count, and a walk stops after record i only when that record's count
  // is i + 1. A count of 1 in the second record is therefore stepped over, and 0xFFFF lets the
  // walk run on past the track. The cuts rely on records of 16 + 1024 = 1040 bytes, 5200 a track.
  // Taking off 6000 removes the last track and 800 bytes of the sector before it; taking off 3 *
  // 1040 + 1032 leaves 8 bytes of a 16-byte record header.
  return {
      {"count-zero",
       bent([](ImageBuilder& i) { i.track_at(kCatalogueTrack).records()[0].count = 0; })},
      {"count-one", bent([](ImageBuilder& i) { i.track_at(kCatalogueTrack).count(1); })},
      {"count-large", bent([](ImageBuilder& i) { i.track_at(0).count(0xFFFF); })},
      {"count-below-position", bent([](ImageBuilder& i) { i.track_at(0).records()[1].count = 1; })},
      {"data-length-long",
       bent([](ImageBuilder& i) { i.track_at(kCatalogueTrack).records()[2].data_length = 2000; })},
      {"data-length-short",
       bent([](ImageBuilder& i) { i.track_at(0).records()[1].data_length = 100; })},
      {"data-short", bent([](ImageBuilder& i) { i.track_at(1).records()[3].data.resize(10); })},
      // Two records R2 on the track the extraction calls read a single sector from.
      {"id-twice", bent([](ImageBuilder& i) { i.track_at(1).records()[3].r = 2; })},
      {"sectors-reversed", bent([](ImageBuilder& i) {
         auto& records = i.track_at(0).records();
         // Sectors are found by ID and not by position, so sector 1 now takes a walk over the
         // whole track.
         std::reverse(records.begin(), records.end());
       })},
      {"size-code-other", bent([](ImageBuilder& i) {
         // Only the ID changes; the data stays 1024 bytes long. Calls that ask for size code 3
         // (128 << 3 = 1024) no longer match any sector of track 0.
         for (auto& record : i.track_at(0).records()) record.n = 2;
       })},
      {"catalogue-first", cut},
      {"cut-mid-sector", Bytes(cut.begin(), cut.end() - 6000)},
      {"cut-mid-record-header", Bytes(cut.begin(), cut.end() - 3 * 1040 - 1032)},
  };
}

}  // namespace

Seeds extraction_seeds() {
  // The names become file names in one directory, so they must differ across the three tables; two
  // equal ones would be written to the same path.
  Seeds seeds = game_seeds();
  for (Seeds more : {header_seeds(), record_seeds()}) {
    seeds.insert(seeds.end(), more.begin(), more.end());
  }
  return seeds;
}

Seeds reader_seeds() {
  // The data must keep the layout of game_disk(): the second read of the extraction script covers
  // 0x2600 bytes from the start of track 0, which is slot 1's offset 0x1200 plus its 0x1400 bytes.
  const Bytes game = game_disk().build();
  const Bytes multi =
      d88test::concat({game_disk().tracks(1).build(), ImageBuilder().name("OTHER").build(),
                       catalogue_only(2).build()});
  // The calls an extraction makes: the catalogue, then a file across two tracks.
  const ReaderScript extraction = ReaderScript()
                                      .call(ReaderOp::kSelectImage, {0})
                                      .call(ReaderOp::kSetSectorRange, {1, 5})
                                      .call(ReaderOp::kReadSectors, {79, 39, 1, 1, 3, 5120})
                                      .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 3, 0x2600})
                                      .call(ReaderOp::kReadSector, {1, 0, 1, 2, 3, 1024});
  // Reads with an image selected, after a failed selection and with the file closed; the last two
  // must give nothing. The file has images 0 to 2, so 3 is the first index past the end. The limit
  // of 2000 exceeds the 1024 bytes of the sector, so the sector's length decides there.
  const ReaderScript images = ReaderScript()
                                  .call(ReaderOp::kSelectImage, {2})
                                  .call(ReaderOp::kReadSector, {79, 39, 1, 5, 3, 2000})
                                  .call(ReaderOp::kSelectImage, {-1})
                                  .call(ReaderOp::kReadSector, {79, 39, 1, 5, 3, 1024})
                                  .call(ReaderOp::kSelectImage, {3})
                                  .call(ReaderOp::kSelectImage, {kMax})
                                  .call(ReaderOp::kSelectImage, {1})
                                  .call(ReaderOp::kClose)
                                  .call(ReaderOp::kReadSector, {0, 0, 0, 1, 1, 256})
                                  .call(ReaderOp::kOpen)
                                  .call(ReaderOp::kSelectImage, {0})
                                  .call(ReaderOp::kOpenMissing)
                                  .call(ReaderOp::kSelectImage, {0});
  // Pairs of values on either side of a limit: track 163 is the last in the table and 164 the
  // first beyond it; for size code 23 a chunk of 128 << n is 2^30 bytes and fits an int, for 24 it
  // would be 2^31 and does not. Zero and negative lengths, a reversed sector range and one as wide
  // as int allows follow the same idea. A read takes 13 bytes of script, and input() cuts silently
  // at 255, so calls added at the end may be dropped.
  const ReaderScript edges = ReaderScript()
                                 .call(ReaderOp::kSelectImage, {0})
                                 .call(ReaderOp::kReadSector, {0, 0, 0, 1, 3, 0})
                                 .call(ReaderOp::kReadSector, {0, 0, 0, 1, 3, -1})
                                 .call(ReaderOp::kReadSector, {163, 81, 1, 1, 3, 1024})
                                 .call(ReaderOp::kReadSector, {164, 82, 0, 1, 3, 1024})
                                 .call(ReaderOp::kReadSector, {kMin, kMin, kMax, kMax, kMin, 16})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 24, 1024})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 1, -1, 1024})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 23, kMax})
                                 .call(ReaderOp::kSetSectorRange, {5, 1})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 5, 3, 8192})
                                 .call(ReaderOp::kSetSectorRange, {kMin, kMax})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 3, 8192})
                                 .call(ReaderOp::kSetSectorRange, {1, 1})
                                 .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 3, -5});
  // Both images of a small walk bomb, over tracks that walk into each other's records.
  const ReaderScript bomb_calls = ReaderScript()
                                      .call(ReaderOp::kSelectImage, {0})
                                      .call(ReaderOp::kSetSectorRange, {1, 5})
                                      .call(ReaderOp::kReadSectors, {79, 39, 1, 1, 3, 5120})
                                      .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 3, 1024})
                                      .call(ReaderOp::kReadSector, {163, 81, 1, 5, 3, 1024})
                                      .call(ReaderOp::kReadSector, {1, 0xFF, 0xFF, 0xFF, 0xFF, 16})
                                      .call(ReaderOp::kSelectImage, {1})
                                      .call(ReaderOp::kReadSectors, {0, 0, 0, 1, 3, 1024})
                                      .call(ReaderOp::kReadSector, {2, 0xFF, 0xFF, 0xFF, 0xFF, 16})
                                      .call(ReaderOp::kReadSectors, {79, 39, 1, 1, 3, 5120});
  // The same, with walks shared from the first read on.
  ReaderScript shared_bomb_calls = ReaderScript().call(ReaderOp::kShareWalks, {0});
  ReaderScript shared_extraction = ReaderScript().call(ReaderOp::kShareWalks, {0});
  // Sharing is set by the first call and the rest is appended after it, so that all the reads run
  // under it.
  shared_bomb_calls.append(bomb_calls);
  shared_extraction.append(extraction);
  Seeds seeds = {
      {"extraction-calls", extraction.input(game)},
      {"images", images.input(multi)},
      {"edges", edges.input(game)},
      {"walk-bomb", bomb_calls.input(walk_bomb())},
      {"walk-bomb-shared", shared_bomb_calls.input(walk_bomb())},
  };
  // Each bent file is run with and without shared walks. The reader target compares every
  // single-sector read with its own plain walk, so sharing must not change the answer.
  for (const auto& [name, file] : record_seeds()) {
    seeds.push_back({"extraction-calls-" + name, extraction.input(file)});
    seeds.push_back({"shared-extraction-calls-" + name, shared_extraction.input(file)});
  }
  // Header damage shows in which images can be selected, hence the selection script here and not
  // the extraction one.
  for (const auto& [name, file] : header_seeds())
    seeds.push_back({"images-" + name, images.input(file)});
  return seeds;
}

Seeds insert_seeds() {
  // Slot 0 has 300 bytes at the start of track 0 and slot 1 begins at byte 4608 of it; the sizes
  // in the edits below are chosen around these two figures.
  const Bytes game = game_disk().build();
  const Bytes multi =
      d88test::concat({game_disk().tracks(1).build(), ImageBuilder().name("UTILITY DISK").build(),
                       catalogue_only(2).build(), Bytes(300, 0x4E)});
  // Image 1's track 0 is image 0's, reached back through a negative track entry.
  const Bytes lender = GameDiskBuilder().tracks(1).file(0, 0, 0, d88test::pattern(600, 1)).build();
  // The negative entry is right only when this image directly follows lender in the file, as its
  // base is then lender.size(). Both catalogues then name the same 600 bytes, and the seed with
  // aliased images flips byte 7 through one and byte 8 through the other, giving two differing
  // versions of one stretch.
  const Bytes borrower =
      GameDiskBuilder()
          .disk_number(2)
          .tracks(1)
          .file(0, 0, 0, d88test::pattern(600, 1))
          .image()
          .track_offset(0, offset_of_track(lender, 0) - static_cast<std::int32_t>(lender.size()))
          .build();
  // The same, its file lying in units that image 0 has free.
  const Bytes borrowing_free_units =
      GameDiskBuilder()
          .disk_number(2)
          .tracks(1)
          .file(0, 0, 4, d88test::pattern(600, 1))
          .image()
          .track_offset(0, offset_of_track(lender, 0) - static_cast<std::int32_t>(lender.size()))
          .build();
  const std::uint8_t grow = fuzz::kInsertGrow;
  // Hides the function flat() within this function; the option bit in the script is what selects
  // flat extraction here.
  const std::uint8_t flat = fuzz::kInsertFlat;
  const std::uint8_t relocate = fuzz::kInsertRelocate;
  const std::uint8_t add = fuzz::kInsertAdd;
  // Reserves tracks 0 to 9, which is why its seed uses a disk of 12 tracks: 10 and 11 are left to
  // place a file on.
  const std::uint8_t reserve = fuzz::kInsertReserve;
  // A file's room ends at a unit boundary. The 300 bytes of slot 0 occupy two units, so 600 is too
  // big in place, while slot 0x1A may grow from 100 to 256. At 5000 bytes slot 0 runs over slot 1
  // at 4608, and 0x9000 is more than three tracks hold. The overlapping entry covers bytes 256 to
  // 655 of track 0, so flipping byte 280 of slot 0 changes both files. In the relocated aliased
  // pair, the units that look free in image 0 hold the file of image 1.
  Seeds seeds = {
      {"same-size", InsertScript().edit(0, 0, InsertEdit::kFlip, 10).input(game)},
      {"smaller", InsertScript().edit(0, 0, InsertEdit::kResize, 100).input(game)},
      {"grown-in-room", InsertScript().edit(0, 0x1A, InsertEdit::kResize, 256).input(game)},
      {"too-big", InsertScript().edit(0, 0, InsertEdit::kResize, 600).input(game)},
      {"grown-onto-file", InsertScript(grow).edit(0, 0, InsertEdit::kResize, 5000).input(game)},
      {"grown-onto-missing-track",
       InsertScript(grow).edit(0, 5, InsertEdit::kResize, 0x1000).input(game)},
      {"empty", InsertScript().edit(0, 0, InsertEdit::kFill, 0).input(game)},
      {"in-catalogue", InsertScript().edit(0, 0x1FF, InsertEdit::kFlip, 3).input(game)},
      {"on-missing-track", InsertScript().edit(0, 3, InsertEdit::kFlip, 0).input(game)},
      {"many-files", InsertScript(grow)
                         .edit(0, 0, InsertEdit::kResize, 512)
                         .edit(0, 1, InsertEdit::kFlip, 4000)
                         .edit(0, 0x1A, InsertEdit::kFill, 200)
                         .edit(0, 5, InsertEdit::kResize, 0x900)
                         .edit(0, 7, InsertEdit::kFill, 9)
                         .input(game)},
      {"multi-image", InsertScript()
                          .edit(0, 0, InsertEdit::kFlip, 1)
                          .edit(1, 0, InsertEdit::kFill, 5)
                          .edit(2, 1, InsertEdit::kFlip, 2)
                          .input(multi)},
      {"multi-image-flat", InsertScript(flat)
                               .edit(0, 0, InsertEdit::kFlip, 1)
                               .edit(2, 0, InsertEdit::kResize, 0x80)
                               .input(multi)},
      {"flat-same-disk-number",
       InsertScript(flat)
           .edit(0, 0, InsertEdit::kFlip, 1)
           .input(d88test::concat({catalogue_only().build(), catalogue_only().build()}))},
      {"overlapping-entries", InsertScript()
                                  .edit(0, 0, InsertEdit::kFlip, 280)
                                  .input(game_disk().entry(6, 0, 1, 400).build())},
      {"aliased-images", InsertScript()
                             .edit(0, 0, InsertEdit::kFlip, 7)
                             .edit(1, 0, InsertEdit::kFlip, 8)
                             .input(d88test::concat({lender, borrower}))},
      {"relocated", InsertScript(relocate).edit(0, 0, InsertEdit::kResize, 2000).input(game)},
      {"relocated-no-room",
       InsertScript(relocate).edit(0, 0, InsertEdit::kResize, 0x9000).input(game)},
      {"relocated-and-grown", InsertScript(relocate | grow)
                                  .edit(0, 0, InsertEdit::kResize, 5000)
                                  .edit(0, 0x1A, InsertEdit::kResize, 700)
                                  .input(game_disk().tracks(12).build())},
      {"added", InsertScript(relocate | add)
                    .edit(0, 0x30, InsertEdit::kResize, 700)
                    .edit(0, 0x1A, InsertEdit::kResize, 300)
                    .input(game)},
      {"added-flat-reserved", InsertScript(add | flat | reserve)
                                  .edit(0, 0x31, InsertEdit::kFill, 900)
                                  .input(game_disk().tracks(12).build())},
      {"relocated-aliased", InsertScript(relocate)
                                .edit(0, 0, InsertEdit::kResize, 900)
                                .input(d88test::concat({lender, borrowing_free_units}))},
  };
  // The same few edits against every bent header and record.
  const InsertScript edits = InsertScript(grow)
                                 .edit(0, 0, InsertEdit::kFlip, 5)
                                 .edit(0, 1, InsertEdit::kResize, 0x1500)
                                 .edit(0, 0x1A, InsertEdit::kResize, 90);
  for (Seeds more : {header_seeds(), record_seeds()}) {
    // The prefix keeps the names apart: both this table and the header seeds have one called
    // empty.
    for (const auto& [name, file] : more) seeds.push_back({"edits-" + name, edits.input(file)});
  }
  return seeds;
}

namespace {

/// A patch create_patch makes from `source` to `target`.
Bytes made_patch(const Bytes& source, const Bytes& target) {
  // Either side may be empty, as in the seeds that go from nothing or to nothing. The short
  // metadata string gives these patches a metadata field that is not empty.
  Bytes patch;
  bps::create_patch(source.data(), source.size(), target.data(), target.size(), "<patch/>", patch);
  return patch;
}

// Changes a copy, so one good patch can serve for several damaged seeds. The position must lie
// within the bytes.
Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

}  // namespace

/// Dumps of the game mode's disk with patches in the game's terms: its own source, dumps
/// that differ where the patch does not write and where it does, a patch without a
/// manifest, and a manifest damaged under a CRC-32 set right.
Seeds game_patch_seeds() {
  Bytes source, target;
  bps_game_pair(source, target);
  talvenrode::MadePatch made;
  talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  // Refers into made, which has to stay alive and unchanged until the seeds are built.
  const Bytes& patch = made.patch;
  Bytes foreign;
  // The same pair with empty metadata, so this patch differs from the game's own in lacking a
  // manifest.
  bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", foreign);
  const auto edit = [](std::size_t offset, std::uint8_t mask) {
    Bytes edits;
    add_edit(edits, offset, mask);
    return edits;
  };
  // 0x1A is the write-protect byte of the D88 header, which lies outside all sector data.
  const Bytes protect = edit(0x1A, 0x10);
  Bytes bent_manifest = patch;
  const std::size_t name = std::string(bent_manifest.begin(), bent_manifest.end()).find("FILE0001");
  // Turns FILE0001 into FILE0009 and keeps the length, so the metadata size still holds. The
  // patch's CRC-32 no longer does, which is why this seed is sent with kBpsFixCrc; otherwise the
  // checksum would be wrong before the manifest came into question.
  if (name != std::string::npos) bent_manifest[name + 7] = '9';
  // A manifest of more files than 64 disks hold, set aside unread.
  std::string many = talvenrode::manifest_text(made.manifest);
  // The key with its colon and bracket is 9 characters long, so the text is cut just inside the
  // opened list, and whatever followed is dropped. The key has to occur in the text.
  many.erase(many.find("\"files\":[") + 9);
  // The bound is inclusive, which makes exactly one entry more than kMostManifestFiles. The
  // entries may all be alike, as the number of them is the point.
  for (std::size_t i = 0; i <= talvenrode::kMostManifestFiles; ++i) {
    many += std::string(i == 0 ? "" : ",") + "{\"image\":0,\"slot\":1}";
  }
  // Closes the list and the object again, so the text stays well formed and only its length is out
  // of bounds.
  many += "]}";
  Bytes too_many;
  bps::create_patch(source.data(), source.size(), target.data(), target.size(), many, too_many);
  const std::uint8_t game = kBpsGame;
  const std::uint8_t fix = kBpsGame | kBpsFixCrc;
  // The seed without a manifest has the same changed byte as the write-protect one, so the two
  // differ only in what the patch carries.
  return {
      {"game-own-source", bps_input(game, {}, patch)},
      {"game-write-protect", bps_input(game, protect, patch)},
      {"game-untouched-file", bps_input(game, edit(bps_game_sector(1, 1) + 10, 1), patch)},
      {"game-file-kept-in-part", bps_input(game, edit(bps_game_sector(1, 3) + 10, 1), patch)},
      {"game-file-replaced", bps_input(game, edit(bps_game_sector(3, 1) + 10, 1), patch)},
      {"game-catalogue", bps_input(game, edit(bps_game_sector(79, 3) + 0x300, 1), patch)},
      {"game-no-manifest", bps_input(game, protect, foreign)},
      {"game-manifest-bent", bps_input(fix, protect, bent_manifest)},
      {"game-manifest-too-many-files", bps_input(game, {}, too_many)},
  };
}

Seeds bps_seeds() {
  using bpstest::PatchBuilder;
  // The positions used below depend on this length of 600: the rotation at 400, the cursor
  // offsets, and the copy from 595 that runs over the end.
  const Bytes source = d88test::pattern(600, 1);
  Bytes edited = source;
  edited[100] ^= 0xFF;
  // Inserting three bytes shifts all that follows, so from there on source and target no longer
  // agree at equal positions, and unchanged data has to be copied from 3 bytes earlier in the
  // source.
  edited.insert(edited.begin() + 300, {'n', 'e', 'w'});
  // The target is the source rotated: bytes 400 to 599 come first, then 0 to 399. All of it is in
  // the source, but none of it in place.
  Bytes moved(source.begin() + 400, source.end());
  moved.insert(moved.end(), source.begin(), source.begin() + 400);
  // One sentence eight times over, used with an empty source, so that the only repeats to copy
  // from are in the target itself.
  const Bytes text = [] {
    const std::string s = "the gate opens when the night falls and the gate closes at dawn; ";
    std::string t;
    for (int i = 0; i < 8; ++i) t += s;
    return Bytes(t.begin(), t.end());
  }();
  const Bytes edited_patch = made_patch(source, edited);
  const Bytes moved_patch = made_patch(source, moved);
  const Bytes other_source = with_byte(source, 50, 0);

  // Every action, with each cursor going forward and back.
  const Bytes every_action_target = [&source] {
    Bytes t(source.begin(), source.begin() + 10);
    t.insert(t.end(), {'a', 'b', 'c'});
    t.insert(t.end(), source.begin() + 200, source.begin() + 220);
    // The target is 33 bytes long here. From i = 33 on, the loop reads bytes it has itself just
    // appended, as an overlapping target copy does.
    for (std::size_t i = 31; i < 36; ++i) t.push_back(t[i]);  // repeats the last two
    t.insert(t.end(), source.begin() + 5, source.begin() + 10);
    return t;
  }();
  // Copy offsets are relative to where the cursor was left. The first source copy goes to 200 and
  // ends at 220, so -215 brings it back to 5. The target copy starts at 31 with 33 bytes written
  // and makes 5 bytes out of two. The actions must produce every_action_target byte for byte: 10 +
  // 3 + 20 + 5 + 5 = 43.
  const Bytes every_action = PatchBuilder()
                                 .pair(source, every_action_target)
                                 .source_read(10)
                                 .target_read({'a', 'b', 'c'})
                                 .source_copy(20, 200)
                                 .target_copy(5, 31)
                                 .source_copy(5, -215)
                                 .build();
  // Starts a new patch each time, with a declared target of 100 bytes, so that each seed adds just
  // its own bad part. The limits are missed narrowly: a source read of 101 bytes, a source copy
  // from 595 to 605 of 600, a target copy from byte 1 when only byte 0 is written.
  const auto hostile = [&source] { return PatchBuilder().pair(source, {}).target_size(100); };
  // A BPS patch ends with three CRC-32 values of 4 bytes. Dropping 5 bytes takes the patch's own
  // and one byte of the target's.
  const Bytes cut = Bytes(edited_patch.begin(), edited_patch.end() - 5);

  const std::uint8_t any = kBpsAnySource;
  // With this option the second part of the input is a target to encode and not a patch, so the
  // seeds using it pass plain data there.
  const std::uint8_t encode = kBpsEncode;
  // In a BPS number each byte adds 7 bits and one with the high bit set ends it. Ten zero bytes
  // before 0x80 thus push the value beyond 64 bits. The half-megabyte target is declared but given
  // a single byte.
  Seeds seeds = {
      {"edited", bps_input(0, source, edited_patch)},
      {"moved", bps_input(0, source, moved_patch)},
      {"from-nothing", bps_input(0, {}, made_patch({}, text))},
      {"to-nothing", bps_input(0, source, made_patch(source, {}))},
      {"every-action", bps_input(0, source, every_action)},
      {"overlapping-copy", bps_input(0, {},
                                     PatchBuilder()
                                         .pair({}, Bytes(300, 'z'))
                                         .target_read({'z'})
                                         .target_copy(299, 0)
                                         .build())},
      {"other-source", bps_input(0, other_source, edited_patch)},
      {"other-source-allowed", bps_input(any, other_source, edited_patch)},
      {"shorter-source-allowed",
       bps_input(any, Bytes(source.begin(), source.end() - 1), edited_patch)},
      {"bad-magic", bps_input(0, source, with_byte(edited_patch, 0, 'b'))},
      {"bad-patch-crc", bps_input(0, source, with_byte(edited_patch, edited_patch.size() - 1, 0))},
      {"cut", bps_input(0, source, cut)},
      {"number-overflow",
       bps_input(0, source, hostile().bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}).build())},
      {"metadata-past-end",
       bps_input(0, source, hostile().metadata("x").metadata_size(1000).build())},
      {"huge-target", bps_input(0, source, hostile().target_size(~std::uint64_t{0}).build())},
      {"declared-target-unwritten",
       bps_input(0, source, hostile().target_size(1 << 19).target_read({1}).build())},
      {"source-copy-before-start", bps_input(0, source, hostile().source_copy(1, -1).build())},
      {"source-copy-past-end", bps_input(0, source, hostile().source_copy(10, 595).build())},
      {"target-copy-unwritten",
       bps_input(0, source, hostile().target_read({1}).target_copy(1, 1).build())},
      {"write-past-target", bps_input(0, source, hostile().source_read(101).build())},
      {"encode-edited", bps_input(encode, source, edited)},
      {"encode-moved", bps_input(encode, source, moved)},
      {"encode-text", bps_input(encode, {}, text)},
      {"encode-same", bps_input(encode, source, source)},
      {"encode-empty", bps_input(encode, {}, {})},
  };
  for (auto& seed : game_patch_seeds()) seeds.push_back(std::move(seed));
  return seeds;
}

}  // namespace fuzz
