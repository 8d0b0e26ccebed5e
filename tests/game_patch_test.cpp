// Patches in the game's terms: the manifest a pair of D88 files gives and reads back,
// round trips through this decoder and a plain one, and a patch carried over to dumps
// that differ from its source where it does not look, or refused where it does.

#include "game_patch/game_patch.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/geometry.h"
#include "disk/layout.h"
#include "patch/bps_decode.h"
#include "patch/bps_encode.h"
#include "testing/bps_builder.h"
#include "testing/image_builder.h"
#include "tests/six_file_disk.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::pattern;
using talvenrode::ApplyOutcome;
using talvenrode::DumpDifference;
using talvenrode::DumpRefusal;
using talvenrode::Manifest;
using talvenrode::ManifestFile;
using talvenrode::ManifestRead;
using talvenrode::SlotSide;

// Image 0, disk 1 of the game (tests/six_file_disk.h), whose slot 1 the patch changes in
// its byte 500 and whose slot 3 it replaces with 90 other bytes; image 1, a disk of
// another program; image 2, disk 2 of the game with one file; and 100 bytes after the last
// image.
using namespace six_file_disk;

// Byte 500 of the file lies at 2048 + 500 = 2548 in track 3, as the file starts at offset 2048
// there. With 1024-byte sectors that is sector 3, so a change to sector 3 of that track in a dump
// meets the same file.
const Bytes kNew1 = flipped(kFile1, 500);
// At 90 bytes the new file has another size than the one it replaces, so the patch has to write
// slot 3's catalogue entry as well as its data. The cases that swap catalogue sectors rest on
// this.
const Bytes kNew3 = pattern(90, 40);

// Each call gives a builder of its own, so a case can override a slot, the name or the label
// without touching the disk another case uses.
GameDiskBuilder disk_one() { return game_disk(); }

// Its single file sits in slot 0, and the manifest lists it as 002/FILE1000: the folder is the
// image's index, while the name comes from the disk number and the slot.
GameDiskBuilder disk_two() {
  GameDiskBuilder disk;
  disk.name("TALVENRODE 2").disk_number(2).file(0, 0, 0, pattern(50, 7));
  return disk;
}

// A single track with one 1024-byte sector and no catalogue, so is_game_disk() is false for it.
// The manifest still lists it as an image, but a change in it can only be told as a change of the
// rest of that image.
Bytes utility_image() {
  return d88test::ImageBuilder()
      .name("UTILITY DISK")
      .track(0, d88test::TrackBuilder().sector(0, 0, 1, 3, pattern(1024, 8)))
      .build();
}

// Images 0 and 2 can be swapped for variants, while image 1 and the 100 trailing bytes stay the
// same in every result. As long as the variants keep their size, an offset found in one result
// holds in the others too.
Bytes d88_of(const Bytes& first, const Bytes& third = disk_two().build()) {
  return d88test::concat({first, utility_image(), third, pattern(100, 9)});
}

// These constants are set up at run time in the order they are written. kNew1 and kNew3 must
// therefore stay above kTarget, or it would be built from files that are still empty.
const Bytes kSource = d88_of(disk_one().build());
// Calling file() again for slots 1 and 3 at the places they already have puts the new contents
// there, so kTarget differs from kSource only in image 0.
const Bytes kTarget = d88_of(disk_one().file(1, 3, 0x08, kNew1).file(3, 4, 0x08, kNew3).build());

std::uint32_t crc_of(const Bytes& bytes) { return bpstest::crc32_of(bytes); }

/// Where the data of sector `r` of track `track` of image `image` lies in `d88`.
std::size_t sector_data(const Bytes& d88, int image, int track, int r) {
  d88::D88File file;
  file.open_memory(d88.data(), d88.size());
  // locate_sector takes no image number and looks in the selected image, so the selection has to
  // come first.
  file.select_image(image);
  const d88::SectorLocation location = file.locate_sector(track, talvenrode::data_sector(track, r));
  EXPECT_TRUE(location.found()) << "image " << image << " track " << track << " sector " << r;
  // The offset counts from the start of the whole D88 file, not of the image, which is why callers
  // use it directly as an index into the bytes they passed in.
  return static_cast<std::size_t>(location.data_offset);
}

// A failure here is reported with EXPECT, as the ASSERT macros return without a value and cannot
// stand in a function that returns one. A caller then goes on with whatever patch it was given.
talvenrode::MadePatch made(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch patch;
  EXPECT_EQ(talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(),
                                        patch),
            0);
  return patch;
}

talvenrode::GameApplyResult applied(const Bytes& patch, const Bytes& source) {
  return talvenrode::apply_game_patch(patch.data(), patch.size(), source.data(), source.size());
}

// ---- The manifest ----------------------------------------------------------------------

std::string side_text(const SlotSide& side) {
  // An unused side becomes a dash. A used one reads size@track:offset/CRC, so 50 bytes at the
  // start of track 0 begin with 50@0:0/. Where no byte of the file could be read, the word unread
  // stands in for the CRC.
  if (!side.used) return "-";
  return std::to_string(side.entry.size) + "@" + std::to_string(side.entry.start_track) + ":" +
         std::to_string(side.entry.start_offset) +
         (side.written ? "/" + std::to_string(side.crc32) : std::string("/unread"));
}

/// A listed file as one line: its path and both sides.
std::string file_text(const ManifestFile& file) {
  return file.path() + " " + side_text(file.before) + " -> " + side_text(file.after);
}

// Builds the text that side_text gives for a file that was read, but from the expected bytes. The
// offset here is in bytes, while the disk builder takes units of 256: 0x08 there is 2048 here, and
// 0x13 is 4864.
std::string side(const Bytes& bytes, int track, int offset) {
  return std::to_string(bytes.size()) + "@" + std::to_string(track) + ":" + std::to_string(offset) +
         "/" + std::to_string(crc_of(bytes));
}

// Each case makes a patch from kSource to its target and compares the manifest's files as lines of
// text. A moved file is one line with two places, a removed or added one has a dash on one side,
// and changes outside the files leave the list empty.
TEST(GamePatchManifest, ListsEachFileThePatchChangesWithBothSides) {
  // Its label no longer says it is a disk of the game: its file is gone.
  const Bytes not_a_game = disk_two().label("SOMETHING ELSE!").build();
  const struct {
    const char* name;
    Bytes target;
    std::vector<std::string> files;
  } cases[] = {
      {"nothing", kSource, {}},
      {"edited in place",
       kTarget,
       {"000/FILE0001 " + side(kFile1, 3, 2048) + " -> " + side(kNew1, 3, 2048),
        "000/FILE0003 " + side(kFile3, 4, 2048) + " -> " + side(kNew3, 4, 2048)}},
      {"moved",
       d88_of(disk_one().file(4, 20, 0x00, kFile4).build()),
       {"000/FILE0004 " + side(kFile4, 78, 4096) + " -> " + side(kFile4, 20, 0)}},
      {"added and removed",
       d88_of(disk_one().entry(2, 0, 0, 0).file(9, 30, 0x00, kFile2).build()),
       {"000/FILE0002 " + side(kFile2, 3, 4864) + " -> -",
        "000/FILE0009 - -> " + side(kFile2, 30, 0)}},
      {"the write-protect flag and an unused sector",
       [] {
         // Both edits miss every file. Byte 0x1A is the write-protect flag in image 0's D88
         // header, and sector 1 of track 20 is covered by no catalogue entry. The manifest must
         // list no file, though the target's CRC differs.
         Bytes target = kSource;
         target[0x1A] = 0x10;
         target[sector_data(target, 0, 20, 1)] ^= 0xFF;
         return target;
       }(),
       {}},
      {"a disk no longer of the game",
       d88_of(disk_one().build(), not_a_game),
       {"002/FILE1000 " + side(pattern(50, 7), 0, 0) + " -> -"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const talvenrode::MadePatch patch = made(kSource, c.target);
    std::vector<std::string> files;
    for (const ManifestFile& file : patch.manifest.files) files.push_back(file_text(file));
    EXPECT_EQ(files, c.files);
    // Both CRCs are taken over the complete D88 files, headers and trailing bytes included, so
    // they change even in a case that lists no file.
    EXPECT_EQ(patch.manifest.source_crc, crc_of(kSource));
    EXPECT_EQ(patch.manifest.target_crc, crc_of(c.target));
    // This stops the test if the count is wrong, because the next lines index images[1]. All three
    // images are expected in every case, also the one that is not a disk of the game and the one
    // that ceases to be one.
    ASSERT_EQ(patch.manifest.images.size(), 3u);
    EXPECT_EQ(patch.manifest.images[1].header.name, "UTILITY DISK");
    EXPECT_FALSE(patch.manifest.images[1].header.is_game_disk());
  }
}

TEST(GamePatchManifest, ReadsBackAsWrittenAndTheSamePairGivesTheSameBytes) {
  const talvenrode::MadePatch patch = made(kSource, kTarget);
  // Making the patch a second time must give identical bytes, so nothing that varies from run to
  // run, such as a time or an address, may get into it.
  EXPECT_EQ(made(kSource, kTarget).patch, patch.patch);
  const std::string text = talvenrode::manifest_text(patch.manifest);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // Format and version have to come first in the text.
  EXPECT_EQ(text.rfind("{\"format\":\"talvenrode-patch\",\"version\":2,", 0), 0u) << text;
  const talvenrode::ManifestReading reading = talvenrode::read_manifest(text);
  ASSERT_EQ(reading.state, ManifestRead::kRead) << reading.why;
  EXPECT_EQ(talvenrode::manifest_text(reading.manifest), text);
  // Equal texts alone would not show a field that both the writer and the reader leave out, so a
  // few fields are also compared with the manifest in memory. files[1] below is slot 3, since slot
  // 1 comes before it.
  EXPECT_EQ(reading.manifest.images[0].kept_files_crc, patch.manifest.images[0].kept_files_crc);
  EXPECT_EQ(reading.manifest.files[1].after.crc32, crc_of(kNew3));
  ASSERT_TRUE(reading.manifest.images[0].has_kept_files);
  EXPECT_EQ(reading.manifest.images[0].kept_files.size(),
            patch.manifest.images[0].kept_files.size());
  // A manifest of version 1, which lists no kept files, is still read.
  std::string first = text;
  // The 11 is the length of the text being replaced. Only the version changes and the kept_files
  // arrays stay in the text, so the checks below show that a version 1 reading passes over them
  // instead of taking them in.
  first.replace(first.find("\"version\":2"), 11, "\"version\":1");
  const talvenrode::ManifestReading old = talvenrode::read_manifest(first);
  ASSERT_EQ(old.state, ManifestRead::kRead) << old.why;
  EXPECT_FALSE(old.manifest.images[0].has_kept_files);
  EXPECT_TRUE(old.manifest.images[0].kept_files.empty());
}

// Most cases take one good manifest and change a single place in it, so the reason given can be
// checked word for word. Slots 1, 3 and 4 are files[0], files[1] and files[2], which is where the
// indexes in the expected reasons come from.
TEST(GamePatchManifest, ReadsOnlyWhatItsFormatSays) {
  // Slots 1 and 3 are edited where they lie, slot 4 moves.
  const std::string good =
      talvenrode::manifest_text(made(kSource, d88_of(disk_one()
                                                         .file(1, 3, 0x08, kNew1)
                                                         .file(3, 4, 0x08, kNew3)
                                                         .file(4, 20, 0, kFile4)
                                                         .build()))
                                    .manifest);
  // Replaces the first match only, and the cases count on that: the first size and the first CRC
  // in the text are those of the source. A text that is not found fails the test, so a change of
  // the manifest's wording cannot turn a case into an unmodified manifest unnoticed.
  const auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The object is left open on purpose, so that a case can go on with a key of its own. Text built
  // on it still counts as ours, and is reported as unreadable or too large, not as some other
  // program's metadata.
  const std::string head = "{\"format\":\"talvenrode-patch\",\"version\":2";
  // Ours, with `key` opening an array of `count` times `element`.
  const auto many = [&head](const std::string& key, const std::string& element, int count) {
    // With the key x, the element 1 and a count of 2 this gives the head, then x holding [1,1],
    // then the closing brace. The callers go one past a bound: 65 images, or 64 * 512 + 1 = 32,769
    // files.
    std::string text = head + key;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + element;
    return text + "]}";
  };
  // The writer puts down a file that is used on neither side without complaint, so the reader is
  // the one that has to turn it down.
  Manifest empty_file;
  empty_file.files.push_back({0, 7, "FILE0007", {}, {}});
  const std::string neither = talvenrode::manifest_text(empty_file);
  Manifest removed_file;
  // The values are track 9, offset 512 and size 10 on the before side, with no after side. For a
  // file on one side only, that side is the only one that can say where it lies.
  removed_file.files.push_back({0, 7, "FILE0007", {true, {9, 512, 10}, false, 0}, {}});
  std::string nowhere = talvenrode::manifest_text(removed_file);
  const std::string place = "\"track\":9,\"offset\":512,";
  // Takes the track and offset out and leaves the size. If the writer's wording changes and the
  // text is not found, replace throws out_of_range, so the case cannot pass by accident.
  nowhere.replace(nowhere.find(place), place.size(), "");
  // The state separates metadata that is not ours (kNone) from ours that is broken, too large or
  // of a later version. An empty reason in a row means that the reason is not checked.
  const struct {
    const char* name;
    std::string metadata;
    ManifestRead state;
    std::string why;
  } cases[] = {
      {"empty", "", ManifestRead::kNone, ""},
      {"XML", "<patch><title>a translation</title></patch>", ManifestRead::kNone, ""},
      {"another program's JSON", "{\"format\":\"other\",\"version\":1}", ManifestRead::kNone, ""},
      {"a JSON array", "[1,2,3]", ManifestRead::kNone, ""},
      {"ours, cut short", good.substr(0, good.size() / 2), ManifestRead::kUnreadable,
       "it is not JSON"},
      {"ours, nested without end", head + ",\"x\":" + std::string(100000, '['),
       ManifestRead::kUnreadable, "it nests deeper than a manifest"},
      {"a later version", with("\"version\":2", "\"version\":3"), ManifestRead::kLaterVersion, ""},
      {"version 0", with("\"version\":2", "\"version\":0"), ManifestRead::kUnreadable,
       "version is not 1 or 2"},
      {"kept files out of order", with("{\"slot\":0,\"size\":300", "{\"slot\":2,\"size\":300"),
       ManifestRead::kUnreadable,
       "images[0].kept_files[1].slot does not follow the slot before it"},
      {"a kept file of no size", with("{\"slot\":0,\"size\":300", "{\"slot\":0,\"size\":0"),
       ManifestRead::kUnreadable,
       "images[0].kept_files[0].size is not a whole number from 1 to 65535"},
      {"no kept files", with("\"kept_files\":[", "\"kept\":["), ManifestRead::kUnreadable,
       "images[0].kept_files is missing"},
      {"no source", with("\"source\"", "\"origin\""), ManifestRead::kUnreadable,
       "source is missing"},
      {"a size below 0", with("\"source\":{\"size\":", "\"source\":{\"size\":-"),
       ManifestRead::kUnreadable, "source.size is not a size in bytes"},
      {"a CRC-32 in capitals",
       with("\"crc32\":\"" + good.substr(good.find("\"crc32\":\"") + 9, 8), "\"crc32\":\"ABCDEF01"),
       ManifestRead::kUnreadable, "source.crc32 is not a CRC-32 of 8 lowercase hexadecimal digits"},
      {"an image out of place", with("{\"index\":1", "{\"index\":2"), ManifestRead::kUnreadable,
       "images[1].index is not 1"},
      {"a slot past the last", with("\"slot\":3", "\"slot\":512"), ManifestRead::kUnreadable,
       "files[1].slot is not a whole number from 0 to 511"},
      {"files out of order",
       with("\"slot\":3,\"name\":\"FILE0003\"", "\"slot\":1,\"name\":\"FILE0001\""),
       ManifestRead::kUnreadable, "files[1] does not follow files[0] by image and slot"},
      {"a name of another slot", with("\"FILE0003\"", "\"FILE0004\""), ManifestRead::kUnreadable,
       "files[1].name is the name of another slot"},
      {"a name that is no file's", with("\"FILE0003\"", "\"GAME.BIN\""), ManifestRead::kUnreadable,
       "files[1].name is not a file's name"},
      {"an offset between units", with("\"track\":20,\"offset\":0,", "\"track\":20,\"offset\":1,"),
       ManifestRead::kUnreadable, "files[2].after.offset is not a multiple of 256"},
      {"a place on one side only", with("\"track\":20,\"offset\":0,", ""),
       ManifestRead::kUnreadable, "files[2] gives the place of one side only"},
      {"the same place twice", with("\"track\":20,\"offset\":0,", "\"track\":78,\"offset\":4096,"),
       ManifestRead::kUnreadable, "files[2] gives the same place twice"},
      {"a removed file of no place", nowhere, ManifestRead::kUnreadable,
       "files[0] does not say where it lies"},
      {"a file of no size", with("\"size\":90", "\"size\":0"), ManifestRead::kUnreadable,
       "files[1].after.size is not a whole number from 1 to 65535"},
      {"a file with neither side", neither, ManifestRead::kUnreadable,
       "files[0] has neither a before nor an after"},
      {"a landing larger than a file",
       with("\"name\":\"FILE0003\"",
            "\"lands_on\":{\"size\":65536,\"crc32\":\"00000000\"},\"name\":\"FILE0003\""),
       ManifestRead::kUnreadable, "files[1].lands_on.size is not a whole number from 0 to 65535"},
      {"a landing of no CRC-32",
       with("\"name\":\"FILE0003\"", "\"lands_on\":{\"size\":10},\"name\":\"FILE0003\""),
       ManifestRead::kUnreadable, "files[1].lands_on.crc32 is missing"},
      {"a landing that is a number",
       with("\"name\":\"FILE0003\"", "\"lands_on\":10,\"name\":\"FILE0003\""),
       ManifestRead::kUnreadable, "files[1].lands_on is not an object"},
      {"a name of 17 bytes",
       with("\"name_hex\":\"54414c56454e524f44452031\"",
            "\"name_hex\":\"" + std::string(34, 'a') + "\""),
       ManifestRead::kUnreadable,
       "images[0].name_hex is not the hexadecimal bytes of a name of at most 16"},
      // What no disk holds is set aside before it costs more than a real manifest.
      {"ours, longer than any manifest",
       good + std::string(talvenrode::kMostManifestSize + 1 - good.size(), ' '),
       ManifestRead::kTooLarge,
       "its 16,777,217 bytes are more than the 16,777,216 of any manifest"},
      {"another's, as long", std::string(talvenrode::kMostManifestSize + 1, 'x'),
       ManifestRead::kNone, ""},
      {"more files than 64 disks hold", many(",\"files\":[", "{\"image\":0,\"slot\":1}", 32769),
       ManifestRead::kTooLarge,
       "it lists more than the 32,768 files that 64 disk images of 512 files hold"},
      {"more images than a D88 file", many(",\"images\":[", "{}", 65), ManifestRead::kTooLarge,
       "it lists more than the 64 images a D88 file holds"},
      {"brackets in a string, after an escaped quote",
       with("\"version\":2", "\"version\":3,\"x\":\"\\\"" + std::string(600000, '[') + "\""),
       ManifestRead::kLaterVersion, ""},
      {"more values than any manifest", many(",\"x\":[", "1", 500000), ManifestRead::kTooLarge,
       "it holds more values than a manifest of 32,768 files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const talvenrode::ManifestReading reading = talvenrode::read_manifest(c.metadata);
    EXPECT_EQ(reading.state, c.state) << reading.why;
    if (!c.why.empty()) {
      EXPECT_EQ(reading.why, c.why);
    }
    // A later version still has to report its number, though nothing else of it is read. Both
    // cases of this kind say 3.
    if (c.state == ManifestRead::kLaterVersion) {
      EXPECT_EQ(reading.version, 3);
    }
    // No case in the table ends in kRead, so the file list must be empty each time: a manifest
    // that fails at files[2] may not hand out the two files read before it.
    EXPECT_TRUE(reading.manifest.files.empty());
  }
}

// The bounds above are no tighter than what a D88 file can give: 64 disks of 512 files,
// every file moved, each figure at its widest, reads as a manifest.
TEST(GamePatchManifest, TheLargestManifestOfAD88FileIsNotSetAside) {
  Manifest manifest;
  // All bits set gives 18446744073709551615, the 20 digits that are the most a 64-bit size can
  // take.
  manifest.source_size = manifest.target_size = ~std::uint64_t{0};
  for (int i = 0; i < d88::kMaxImages; ++i) {
    talvenrode::ManifestImage image;
    image.header.index = i;
    image.header.offset = std::numeric_limits<std::int64_t>::max();
    // The smallest value is used because of its sign: -2147483648 takes 11 characters where the
    // largest takes 10. It only has to be wide, not a size that an image could have.
    image.header.size = std::numeric_limits<std::int32_t>::min();
    image.header.media_type = image.header.write_protect = 255;
    // Sixteen bytes is the longest name the reader accepts, and gives 32 digits in name_hex.
    image.header.name = std::string(16, '\xFF');
    image.header.check = talvenrode::DiskCheck::kGameDisk;
    image.header.disk_number = 255;
    manifest.images.push_back(image);
    for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) {
      // The two sides lie on different tracks, so each file counts as moved and both places are
      // written out. The offsets, 254 * 256 = 65024 and 255 * 256 = 65280, keep to multiples of
      // 256 and have five digits, and 65535 is the largest size allowed.
      const SlotSide before{true, {254, 254 * 256, 65535}, true, 0xFFFFFFFF};
      const SlotSide after{true, {255, 255 * 256, 65535}, true, 0xFFFFFFFF};
      manifest.files.push_back({i, slot, talvenrode::output_name(255, slot), before, after});
    }
  }
  const std::string text = talvenrode::manifest_text(manifest);
  // Half the bound is 8,388,608 bytes, or 256 for each of the 32,768 files. If a new field makes
  // entries much longer, this fails while there is still as much room again before a real manifest
  // would be set aside.
  EXPECT_LT(text.size(), talvenrode::kMostManifestSize / 2);
  // What read_manifest asks first, without the parse a sanitizer makes slow.
  EXPECT_EQ(talvenrode::manifest_excess(text), "");
}

// ---- Round trips ---------------------------------------------------------------------

TEST(GamePatch, AppliesToItsSourceHereAndInAPlainPatcher) {
  // The cases cover edits in place, a pair with no change, fewer images, more images and a disk on
  // which all six files move. In each, the source given to the patch is the very one it was made
  // from, so the outcome must be kApplied and not kCarried.
  const struct {
    const char* name;
    Bytes source, target;
  } cases[] = {
      {"files edited", kSource, kTarget},
      {"the same file", kSource, kSource},
      {"one image less", kSource, d88test::concat({disk_one().build(), disk_two().build()})},
      {"an image more", d88test::concat({disk_one().build()}), kTarget},
      {"every file moved", kSource,
       d88_of(disk_one()
                  .file(0, 40, 0, kFile0)
                  .file(1, 41, 0, kFile1)
                  .file(2, 42, 0, kFile2)
                  .file(3, 43, 0, kFile3)
                  .file(4, 44, 0, kFile4)
                  .file(5, 45, 0, kFile5)
                  .build())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const talvenrode::MadePatch patch = made(c.source, c.target);
    const talvenrode::GameApplyResult result = applied(patch.patch, c.source);
    EXPECT_EQ(result.outcome, ApplyOutcome::kApplied);
    EXPECT_TRUE(result.bps.target == c.target)
        << d88test::byte_differences(result.bps.target, c.target);
    EXPECT_EQ(result.manifest.state, ManifestRead::kRead);
    Bytes plain;
    // The second decoder knows nothing of the manifest, so this shows that the patch is ordinary
    // BPS and that the metadata in it does not get in the way of other patchers.
    EXPECT_TRUE(bpstest::plain_apply(patch.patch, c.source, plain));
    EXPECT_TRUE(plain == c.target) << d88test::byte_differences(plain, c.target);
  }
}

TEST(GamePatch, OneChangedByteAndAMovedFileGiveSmallPatches) {
  // The copy is needed because kSource is shared by the other tests. sector_data then finds the
  // place in the copy itself.
  Bytes one_byte = kSource;
  one_byte[sector_data(one_byte, 0, 10, 2) + 7] ^= 0xFF;  // inside slot 5
  const struct {
    const char* name;
    Bytes target;
  } cases[] = {
      {"one byte changed", one_byte},
      {"a file moved", d88_of(disk_one().file(5, 50, 0x00, kFile5).build())},
  };
  for (const auto& c : cases) {
    const talvenrode::MadePatch patch = made(kSource, c.target);
    bps::PatchInfo info;
    ASSERT_EQ(bps::read_patch_info(patch.patch.data(), patch.patch.size(), info).kind,
              bps::FaultKind::kNone);
    // The benchmark holds the bound; the test says the size.
    ::testing::Test::RecordProperty(std::string(c.name) + " actions",
                                    static_cast<int>(info.actions_size));
    // The bound is on the actions alone. The manifest is text that grows with the images and files
    // it lists, so it is left out of the figure and appears only in the message.
    EXPECT_LT(info.actions_size, 200u)
        << c.name << ": " << info.actions_size << " bytes of actions, " << patch.metadata_size
        << " of manifest";
  }
}

// ---- Another dump ----------------------------------------------------------------------

std::string difference_text(const DumpDifference& d) {
  using Kind = DumpDifference::Kind;
  const std::string image = " " + std::to_string(d.image);
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // kind is added. The last kind breaks out to the return below, which also gives the function a
  // value on every path.
  switch (d.kind) {
    case Kind::kName:
      // The word kept means that the dump's own value stays in the result. Without it the patch's
      // value wins, as when the patch sets the write-protect flag itself.
      return "name" + image + (d.kept ? " kept" : "");
    case Kind::kWriteProtect:
      return "write-protect" + image + (d.kept ? " kept" : "");
    case Kind::kMediaType:
      return "media" + image + (d.kept ? " kept" : "");
    case Kind::kSize:
      return "size" + image + (d.kept ? " kept" : "");
    case Kind::kDisk:
      return "disk" + image;
    case Kind::kMissingImage:
      return "missing" + image;
    case Kind::kFile:
      // The number is an index into the manifest's files, not a slot: for the patch from kSource
      // to kTarget, file 0 is slot 1 and file 1 is slot 3.
      return "file " + std::to_string(d.file);
    case Kind::kKeptFiles:
      return "kept files" + image;
    case Kind::kKeptFile:
      // This kind names the one slot whose contents differ. The kind above stands for the kept
      // files of an image together, as when two equal files have only changed places.
      return "kept file" + image + " slot " + std::to_string(d.slot);
    case Kind::kRest:
      return "rest" + image;
    case Kind::kOutsideImages:
      break;
  }
  return "outside images";
}

std::string refusal_text(const DumpRefusal& r) {
  using Kind = DumpRefusal::Kind;
  // Refusals about one file carry its path, and those about the catalogue or the whole disk carry
  // the image number. As above, the kind that breaks out is handled by the last return.
  switch (r.kind) {
    case Kind::kFileDiffers:
      return "differs " + r.path;
    case Kind::kFileNotAsMade:
      return "not as made " + r.path;
    case Kind::kOtherFileChanges:
      return "changes " + r.path;
    case Kind::kCatalogueChanges:
      return "catalogue " + std::to_string(r.image);
    case Kind::kNoLongerGameDisk:
      break;
  }
  return "no longer a game disk " + std::to_string(r.image);
}

using Bend = std::function<void(Bytes&)>;

/// `bytes` bent by `bend`.
Bytes bent(Bytes bytes, const Bend& bend) {
  // The bytes come in by value, so the constant or temporary given by the caller is not changed,
  // and the bend works on a copy.
  bend(bytes);
  return bytes;
}

/// Flips the byte `offset` into sector `r` of track `track` of image `image`.
Bend flip(int image, int track, int r, std::size_t offset) {
  // Everything is captured by value because the function returned outlives this call. The sector
  // is looked up in the bytes being bent, so the same bend works on a dump and on the expected
  // result. Flipping all eight bits makes sure the byte differs, whatever it was.
  return [=](Bytes& d88) { d88[sector_data(d88, image, track, r) + offset] ^= 0xFF; };
}

/// Swaps the records of sectors `a` and `b` of track `track` of image 0, as a dump that
/// stores them in another order does.
Bytes swapped_sectors(int track, int a, int b, const GameDiskBuilder& disk) {
  d88test::ImageBuilder image = disk.image();
  // Sector numbers start at 1 and records at 0, hence the - 1 below. The records are swapped
  // whole, each with its own header, so a read by sector number gives the same bytes as before and
  // only the places in the D88 file change.
  auto& records = image.track_at(track).records();
  std::swap(records[static_cast<std::size_t>(a - 1)], records[static_cast<std::size_t>(b - 1)]);
  return d88_of(image.build());
}

// One row is a dump, the patch applied to it and all that is expected of the result. The last
// three members have defaults, so a row for the usual patch can end early. A row with no result
// expects the patch not to go through.
struct DumpCase {
  const char* name;
  Bytes dump;
  talvenrode::ApplyOutcome outcome;
  std::vector<std::string> differences;
  std::vector<std::string> refusals;
  /// What the result must be, when the patch applies: the target, bent as the dump is.
  std::optional<Bend> result = std::nullopt;
  /// The patch, when not the one made from kSource to kTarget.
  std::optional<Bytes> patch = std::nullopt;
  ManifestRead manifest = ManifestRead::kRead;
};

// Builds the variants of dump and patch first, then the table that pairs them. The rows go from
// the source itself, through dumps the patch can be carried over to, to those refused, and end
// with patches that lack a usable manifest or are broken.
std::vector<DumpCase> dump_cases() {
  // For rows where the result is the target exactly: either the dump is the source, or its
  // difference lies where the patch writes the file anew.
  const Bend same = [](Bytes&) {};
  const Bend write_protect = [](Bytes& d88) { d88[0x1A] = 0x10; };
  const Bend media = [](Bytes& d88) { d88[0x1B] = 0x20; };
  // The last byte belongs to the 100 bytes after image 2, so no image's size covers it.
  const Bend trailing = [](Bytes& d88) { d88[d88.size() - 1] ^= 0xFF; };
  const Bytes made_patch = made(kSource, kTarget).patch;
  const std::string manifest = talvenrode::manifest_text(made(kSource, kTarget).manifest);
  Bytes foreign;
  // An empty metadata string leaves the patch without a manifest. It still applies to the exact
  // source, but on any other dump there is nothing to judge the differences by.
  bps::create_patch(kSource.data(), kSource.size(), kTarget.data(), kTarget.size(), "", foreign);
  std::string later = manifest;
  later.replace(later.find("\"version\":2"), 11, "\"version\":9");
  // The whole target taken as it is, so that the catalogue is written whole.
  const Bytes whole = bpstest::PatchBuilder()
                          .pair(kSource, kTarget)
                          .metadata(manifest)
                          .target_read(kTarget)
                          .build();
  const std::size_t catalogue = sector_data(kSource, 0, talvenrode::kCatalogueTrack, 3);
  const Bend unused_entry = [catalogue](Bytes& d88) {
    // entry_offset counts from the start of the catalogue track, while catalogue points at sector
    // 3. The two sectors before it hold 2 * 1024 = 2048 bytes, so these are taken off. Slot 10 is
    // free, as the disk uses slots 0 to 5.
    d88[catalogue + talvenrode::entry_offset(10) - 2048] = 5;  // track of an unused slot
  };
  Bytes damaged = made_patch;
  // A BPS patch ends with a CRC-32 of itself, so one flipped bit anywhere before it is enough for
  // a fault, even when the patch is given its true source.
  damaged[damaged.size() / 2] ^= 0x01;
  // This is neither the source's value nor the 0x10 that sets_protect writes. The dump's own flag
  // therefore gives way, and the difference is expected without the word kept.
  const Bend protect_more = [](Bytes& d88) { d88[0x1A] = 0x01; };
  const Bytes sets_protect = made(kSource, bent(kTarget, write_protect)).patch;
  // This manifest is well formed, but its target CRC is that of kSource while the patch around it
  // makes kTarget. It must count as unreadable, and not be used to judge a dump.
  const std::string other_pair = talvenrode::manifest_text(made(kSource, kSource).manifest);
  // This has to equal disk_one().build().size(). If the first disk's layout changes, the number
  // must follow, or the size below lands in the middle of other data.
  const std::size_t second = 416688;  // where image 1 starts
  const Bend runs_on = [second](Bytes& d88) {
    const std::size_t size = d88.size() - second;
    // An image's size is a 32-bit number at 0x1C of its header, lowest byte first. Set to reach
    // the end of the file, it makes image 1 take in image 2 and the trailing bytes, which is why
    // the row expects image 2 to be missing.
    for (int i = 0; i < 4; ++i) d88[second + 0x1C + i] = static_cast<std::uint8_t>(size >> (8 * i));
  };
  // The expected result is kTarget with the dump's own difference put back. For the row with
  // another name that is an A at byte 12: the name opens the image header, and TALVENRODE 1 fills
  // bytes 0 to 11. Where a difference is overwritten, as in slot 3, nothing is put back.
  return {
      {"the source", kSource, ApplyOutcome::kApplied, {}, {}, same},
      {"the write-protect flag set",
       bent(kSource, write_protect),
       ApplyOutcome::kCarried,
       {"write-protect 0 kept"},
       {},
       write_protect},
      {"another name",
       d88_of(disk_one().name("TALVENRODE 1A").build()),
       ApplyOutcome::kCarried,
       {"name 0 kept"},
       {},
       [](Bytes& d88) { d88[12] = 'A'; }},
      // Its slot 1 is as the patch makes it, and stays so: no change the patch's manifest
      // claims and does not make.
      {"a listed file already as the patch makes it",
       d88_of(disk_one().file(1, 3, 0x08, kNew1).build()),
       ApplyOutcome::kCarried,
       {"file 0"},
       {},
       same},
      {"another media type",
       bent(kSource, media),
       ApplyOutcome::kCarried,
       {"media 0 kept"},
       {},
       media},
      {"a byte changed in a file the patch does not change",
       bent(kSource, flip(0, 3, 1, 10)),
       ApplyOutcome::kCarried,
       {"kept file 0 slot 0"},
       {},
       flip(0, 3, 1, 10)},
      {"a byte changed in the file the patch replaces",
       bent(kSource, flip(0, 4, 3, 10)),
       ApplyOutcome::kCarried,
       {"file 1"},
       {},
       same},
      {"a byte changed outside every file",
       bent(kSource, flip(0, 20, 1, 0)),
       ApplyOutcome::kCarried,
       {"rest 0"},
       {},
       flip(0, 20, 1, 0)},
      {"a byte changed on a disk of another program",
       bent(kSource, flip(1, 0, 1, 5)),
       ApplyOutcome::kCarried,
       {"rest 1"},
       {},
       flip(1, 0, 1, 5)},
      {"a byte changed after the last image",
       bent(kSource, trailing),
       ApplyOutcome::kCarried,
       {"outside images"},
       {},
       trailing},
      {"a write-protect flag of its own, where the patch sets another",
       bent(kSource, protect_more),
       ApplyOutcome::kCarried,
       {"write-protect 0"},
       {},
       write_protect,
       sets_protect},
      {"another disk number on a disk the patch does not change",
       d88_of(disk_one().build(), disk_two().disk_number(3).build()),
       ApplyOutcome::kCarried,
       {"disk 2", "rest 2"},
       {},
       [](Bytes& d88) { d88[sector_data(d88, 2, talvenrode::kCatalogueTrack, 5) + 0x30F] = 3; }},
      {"an image that runs on over the next",
       bent(kSource, runs_on),
       ApplyOutcome::kCarried,
       {"size 1 kept", "rest 1", "missing 2"},
       {},
       runs_on},
      {"a byte changed in a file the patch keeps in part",
       bent(kSource, flip(0, 3, 3, 10)),
       ApplyOutcome::kRefused,
       {"file 0"},
       {"differs 000/FILE0001"}},
      // The patch writes byte 500 of slot 1 where sector 3 lies in the source; this dump
      // has sector 1 there, where that byte lies outside every file.
      {"a track's sectors stored in another order",
       swapped_sectors(3, 1, 3, disk_one()),
       ApplyOutcome::kRefused,
       {"rest 0"},
       {"not as made 000/FILE0001"}},
      // The patch writes slot 3's new size where sector 3 of the catalogue lies in the
      // source; there this dump has sector 5, whose byte there ends the label.
      {"the catalogue's sectors stored in another order",
       swapped_sectors(talvenrode::kCatalogueTrack, 3, 5, disk_one()),
       ApplyOutcome::kRefused,
       {"rest 0"},
       {"not as made 000/FILE0001", "not as made 000/FILE0003", "no longer a game disk 0"}},
      // Slot 5 now starts on track 3, and runs over the byte of slot 1 that the patch changes.
      {"a file lying where the patch writes",
       d88_of(disk_one().entry(5, 3, 0x09, 3000).build()),
       ApplyOutcome::kRefused,
       {"kept file 0 slot 5", "rest 0"},
       {"changes 000/FILE0005"}},
      {"a catalogue entry that the patch writes over",
       bent(kSource, unused_entry),
       ApplyOutcome::kRefused,
       {"rest 0"},
       {"catalogue 0"},
       std::nullopt,
       whole},
      {"one byte more",
       [] {
         // A single extra byte is turned down on the size alone, so this row expects no
         // differences and no refusals to be listed, though all the other bytes match.
         Bytes d88 = kSource;
         d88.push_back(0);
         return d88;
       }(),
       ApplyOutcome::kOtherSize,
       {},
       {}},
      {"the target", kTarget, ApplyOutcome::kAlreadyTarget, {}, {}},
      {"no manifest, on its source",
       kSource,
       ApplyOutcome::kApplied,
       {},
       {},
       same,
       foreign,
       ManifestRead::kNone},
      {"no manifest, on another dump",
       bent(kSource, write_protect),
       ApplyOutcome::kNotTheSource,
       {},
       {},
       std::nullopt,
       foreign,
       ManifestRead::kNone},
      {"the manifest of another pair",
       bent(kSource, write_protect),
       ApplyOutcome::kNotTheSource,
       {},
       {},
       std::nullopt,
       bpstest::PatchBuilder()
           .pair(kSource, kTarget)
           .metadata(other_pair)
           .target_read(kTarget)
           .build(),
       ManifestRead::kUnreadable},
      {"a manifest of a later version",
       bent(kSource, write_protect),
       ApplyOutcome::kNotTheSource,
       {},
       {},
       std::nullopt,
       bpstest::PatchBuilder().pair(kSource, kTarget).metadata(later).target_read(kTarget).build(),
       ManifestRead::kLaterVersion},
      {"a damaged patch", kSource, ApplyOutcome::kPatchFault, {}, {}, std::nullopt, damaged},
      {"an action past the end, on another dump",
       bent(kSource, write_protect),
       ApplyOutcome::kPatchFault,
       {},
       {},
       std::nullopt,
       bpstest::PatchBuilder()
           .pair(kSource, kTarget)
           .metadata(manifest)
           .source_copy(10, static_cast<std::int64_t>(kSource.size()))
           .build()},
  };
}

// Where the patch replaces a whole file, a damaged byte in the dump's copy does not matter. Where
// it keeps part of one, it does: byte 10 of slot 1 would survive next to the changed byte 500 and
// give a file that is neither old nor new, so that dump is refused.
TEST(GamePatch, CarriesThePatchOverToAnotherDumpOnlyWhereItsFilesSayItIsSafe) {
  for (const DumpCase& c : dump_cases()) {
    SCOPED_TRACE(c.name);
    const Bytes patch = c.patch ? *c.patch : made(kSource, kTarget).patch;
    const talvenrode::GameApplyResult result = applied(patch, c.dump);
    EXPECT_EQ(result.outcome, c.outcome) << "fault " << static_cast<int>(result.bps.fault.kind);
    std::vector<std::string> differences, refusals;
    for (const DumpDifference& d : result.differences) differences.push_back(difference_text(d));
    for (const DumpRefusal& r : result.refusals) refusals.push_back(refusal_text(r));
    EXPECT_EQ(differences, c.differences);
    EXPECT_EQ(refusals, c.refusals);
    // A broken patch can fail before or after its manifest is looked at, so the manifest's state
    // is left unchecked for those rows.
    if (c.outcome != ApplyOutcome::kPatchFault) {
      EXPECT_EQ(result.manifest.state, c.manifest) << result.manifest.why;
    }
    if (c.result) {
      ASSERT_TRUE(result.ok());
      // The bend is applied to the target here, not to the dump, so sectors are located in
      // kTarget's own bytes.
      const Bytes expected = bent(kTarget, *c.result);
      EXPECT_TRUE(result.bps.target == expected)
          << d88test::byte_differences(result.bps.target, expected);
    } else {
      EXPECT_FALSE(result.ok());
      // When the patch does not go through, no bytes may come back. This holds for the target
      // given as the dump too, which counts as already done and not as a success.
      EXPECT_TRUE(result.bps.target.empty());
    }
  }
}

// ---- What was written ------------------------------------------------------------------

std::string other_text(const talvenrode::OtherChange& change) {
  using Kind = talvenrode::OtherChange::Kind;
  // The names are indexed by the enumerator's value, so they must stay in the order of
  // OtherChange::Kind. A kind added there needs its name here, at the same position.
  const char* const kinds[] = {"name", "write-protect", "media",   "size",          "disk",
                               "rest", "added",         "removed", "outside images"};
  const std::string kind = kinds[static_cast<int>(change.kind)];
  return change.kind == Kind::kOutsideImages ? kind : kind + " " + std::to_string(change.image);
}

// Every change outside the files is named from what was written: on the patch's source, and
// on another dump where the manifest shows the dump holds those bytes as the source does;
// else it is refused, as they may be the dump's own.
TEST(GamePatch, NamesEveryChangeOutsideTheFilesOrRefusesItOnAnotherDump) {
  // The image before it, then 688 bytes of D88 image header (32 bytes and 164 track offsets of 4
  // each), then the 16-byte header of the first sector.
  const std::size_t utility = disk_one().build().size() + 688 + 16;  // image 1's first data
  const Bend write_protect = [](Bytes& d88) { d88[0x1A] = 0x10; };
  // No file of the disk reaches track 20, so this changes the rest of image 0 and none of its
  // files.
  const Bend free_byte = flip(0, 20, 1, 0);
  const std::size_t catalogue = sector_data(kSource, 0, talvenrode::kCatalogueTrack, 3);
  // Every row is applied twice, to kSource and to a bent copy of it. Most copies differ only in
  // the write-protect flag. The one with a byte changed on track 30 is refused though the patch
  // writes on track 20, as the bytes outside the files are judged together for an image, not one
  // by one.
  const struct {
    const char* name;
    Bytes target;
    std::vector<std::string> files;   // from kSource
    std::vector<std::string> others;  // from kSource
    Bend dump;                        // of kSource
    ApplyOutcome outcome;             // on the dump
    std::vector<std::string> unsafe;  // on the dump
    std::vector<std::string> refusals = {};
  } cases[] = {
      {"image 2's name",
       d88_of(disk_one().build(), disk_two().name("TALVENRODE 2X").build()),
       {},
       {"name 2"},
       write_protect,
       ApplyOutcome::kCarried,
       {}},
      {"a byte of an image that is not a disk of the game",
       bent(kSource, [=](Bytes& d88) { d88[utility + 10] ^= 0xFF; }),
       {},
       {"rest 1"},
       write_protect,
       ApplyOutcome::kCarried,
       {}},
      {"a free byte",
       bent(kSource, free_byte),
       {},
       {"rest 0"},
       write_protect,
       ApplyOutcome::kCarried,
       {}},
      {"a free byte, on a dump whose free bytes differ",
       bent(kSource, free_byte),
       {},
       {"rest 0"},
       flip(0, 30, 1, 0),
       ApplyOutcome::kRefused,
       {"rest 0"}},
      {"an unused catalogue entry",
       bent(kSource, [=](Bytes& d88) { d88[catalogue + talvenrode::entry_offset(10) - 2048] = 5; }),
       {},
       {"rest 0"},
       write_protect,
       ApplyOutcome::kRefused,
       {},
       {"catalogue 0"}},
      {"a byte after the last image",
       bent(kSource, [](Bytes& d88) { d88.back() ^= 0xFF; }),
       {},
       {"outside images"},
       write_protect,
       ApplyOutcome::kRefused,
       {"outside images"}},
      {"image 2's name and a byte after the last image",
       bent(d88_of(disk_one().build(), disk_two().name("TALVENRODE 2X").build()),
            [](Bytes& d88) { d88.back() ^= 0xFF; }),
       {},
       {"name 2", "outside images"},
       write_protect,
       ApplyOutcome::kRefused,
       {"outside images"}},
      {"an image added",
       d88test::concat({disk_one().build(), utility_image(), disk_two().build(), utility_image()}),
       {},
       {"added 3"},
       write_protect,
       ApplyOutcome::kRefused,
       {"added 3"}},
      {"image 2's label",
       d88_of(disk_one().build(), disk_two().label("SOMETHING ELSE!").build()),
       {"002/FILE1000 50@0:0/" + std::to_string(crc_of(pattern(50, 7))) + " -> -"},
       {"disk 2", "rest 2"},
       write_protect,
       ApplyOutcome::kRefused,
       {},
       {"no longer a game disk 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes patch = made(kSource, c.target).patch;
    // Not const, as it is used again below for the dump. The first use, on the true source, shows
    // what the patch changes. The second shows which of those changes may be made elsewhere.
    talvenrode::GameApplyResult result = applied(patch, kSource);
    ASSERT_EQ(result.outcome, ApplyOutcome::kApplied);
    // The manifest was made from this same pair, so what was written has to agree with it in full.
    EXPECT_TRUE(result.mismatches.empty());
    std::vector<std::string> files, others, unsafe, refusals;
    for (const ManifestFile& file : result.written.files) files.push_back(file_text(file));
    for (const auto& change : result.written.others) others.push_back(other_text(change));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(others, c.others);

    result = applied(patch, bent(kSource, c.dump));
    EXPECT_EQ(result.outcome, c.outcome);
    // Only the changes that could not be shown to be harmless to the dump are listed. In the row
    // that changes both image 2's name and a trailing byte, the name is left out and the trailing
    // byte alone brings the refusal.
    for (const auto& change : result.unsafe) unsafe.push_back(other_text(change));
    for (const DumpRefusal& r : result.refusals) refusals.push_back(refusal_text(r));
    EXPECT_EQ(unsafe, c.unsafe);
    // Either list is enough for a refusal: in the table each refused row fills one of the two, and
    // a row that is carried over leaves both empty.
    EXPECT_EQ(refusals, c.refusals);
  }
}

// Two copies of one file, in each other's slots in the dump: the same bytes where files
// lie, and only their entries differ. That is a difference of the files the patch keeps,
// not of the bytes outside every file.
TEST(GamePatch, EntriesOfKeptFilesCountWithTheFilesNotTheRest) {
  const Bytes copy = pattern(700, 70);
  // Slots 6 and 7 hold the same 700 bytes on tracks 30 and 31. The target below changes slot 1
  // alone, so both of them are files that the patch keeps.
  const Bytes source = d88_of(disk_one().file(6, 30, 0, copy).file(7, 31, 0, copy).build());
  const Bytes target =
      d88_of(disk_one().file(1, 3, 0x08, kNew1).file(6, 30, 0, copy).file(7, 31, 0, copy).build());
  // Slot 6 now points to track 31 and slot 7 to track 30. Each slot still has the same size and
  // contents as in the source, so no slot can be named on its own as different.
  const Bytes dump = d88_of(disk_one().file(6, 31, 0, copy).file(7, 30, 0, copy).build());
  const talvenrode::GameApplyResult result = applied(made(source, target).patch, dump);
  EXPECT_EQ(result.outcome, ApplyOutcome::kCarried);
  std::vector<std::string> differences;
  for (const DumpDifference& d : result.differences) differences.push_back(difference_text(d));
  // The list must hold this one line and nothing else. The catalogue's bytes do differ from the
  // source's, but a line for the rest of image 0 would mean that the entries of used slots were
  // counted there too.
  EXPECT_EQ(differences, std::vector<std::string>{"kept files 0"});
}

}  // namespace
