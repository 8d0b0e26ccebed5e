// End-to-end tests of where `talvenrode patch apply` puts the files a patch moves, adds or
// grows on another dump than the patch's source: only on bytes free in the dump, the
// file's own, or as the patch's source holds them, and with --relocate anew in the dump's
// free space as insert --relocate would; compared by exact bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game_patch/game_patch.h"
#include "patch/bps_decode.h"
#include "testing/bps_builder.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "tests/command_test.h"
#include "tests/message_text.h"
#include "tests/six_file_disk.h"

namespace {

using d88test::Bytes;
using d88test::pattern;
using namespace six_file_disk;

const Bytes kGame = game_disk().build();

/// Where the data of sector `r` of track `track` of the first image lies, as the builder
/// lays out a disk of the game: every track in order, its five sectors in order.
std::size_t sector_data(int track, int r) {
  return 688 + static_cast<std::size_t>(track) * 5 * (16 + 1024) +
         static_cast<std::size_t>(r - 1) * (16 + 1024) + 16;
}

/// `d88` with `bytes` written from `at` on.
Bytes with(Bytes d88, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), d88.begin() + static_cast<std::ptrdiff_t>(at));
  return d88;
}

/// `d88` with the status and deleted mark of sector `r` of track `track` set.
Bytes damaged(Bytes d88, int track, int r, std::uint8_t status, std::uint8_t deleted) {
  d88[sector_data(track, r) - 16 + 7] = deleted;
  d88[sector_data(track, r) - 16 + 8] = status;
  return d88;
}

Bytes game_patch(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch made;
  EXPECT_EQ(
      talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made),
      0);
  return made.patch;
}

/// The patch from `source` to `target` with the manifest patch create gives it, whose
/// actions are one TargetRead of the whole target.
Bytes whole_target(const Bytes& source, const Bytes& target) {
  talvenrode::MadePatch made;
  talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  return bpstest::PatchBuilder()
      .pair(source, target)
      .metadata(talvenrode::manifest_text(made.manifest))
      .target_read(target)
      .build();
}

std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string metadata_of(const Bytes& patch) {
  bps::PatchInfo info;
  EXPECT_EQ(bps::read_patch_info(patch.data(), patch.size(), info).kind, bps::FaultKind::kNone);
  return info.metadata;
}

/// A text of `size` bytes, as a translation is.
Bytes text_of(std::size_t size) {
  std::string text;
  for (int line = 1; text.size() < size; ++line) {
    text += "FILE0003, line " + std::to_string(line) + ": the snow lies deep over Talvenrode.\r\n";
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

class PatchLandingTest : public CommandTest {
 protected:
  PatchLandingTest() : CommandTest(TALVENRODE_PATH, "") {}

  CommandResult talvenrode(const std::vector<std::string>& args) { return run(args); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(work())) {
      found.push_back(entry.path().filename().u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

/// The lines of a refusal: `lines`, each after the program's name.
// Of a dump whose disk is none of the game's, the patch makes every file but the one it
// lists, and the bytes outside its files.
std::string files_not_listed() {
  std::string lines;
  for (const char* file : {"FILE0000", "FILE0002", "FILE0003", "FILE0004", "FILE0005"}) {
    lines += std::string("\ngame.bps: its manifest does not list 000/") + file +
             ", which the patch changes";
  }
  return lines;
}
const char kRestDiffers[] =
    "\nimage 0: the patch would change bytes outside the files it lists, where game.d88 "
    "differs from the patch's source: they may be game.d88's own";

std::string refused(const std::string& lines) {
  std::string text;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', at), lines.size());
    text += "talvenrode: " + lines.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return text + "talvenrode: nothing written to out.d88\n";
}

// ---- The save area ---------------------------------------------------------------------

TEST_F(PatchLandingTest, AMovedFileIsNeverWrittenOverTheSaveAreaOfTheDump) {
  const CommandResult made = run_command(TALVENRODE_MAKE_SAMPLE_PATH, {"src.d88"}, work());
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(talvenrode({"extract", "src.d88", "-C", "x"}).status, 0);
  ASSERT_EQ(read("x/000/FILE0003").size(), 1130u);
  write("x/000/FILE0003", text_of(3178));
  CommandResult result =
      talvenrode({"patch", "create", "src.d88", "-C", "x", "--relocate", "-o", "text.bps"});
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(result.out, console_message("x/000/FILE0003: 1,130 -> 3,178 bytes, moved from track 0 "
                                        "offset 1,536 to track 6 offset 4,096\nwrote text.bps: 1 "
                                        "file changed, 41 unchanged, 0 not present\n"));
  // The dump: the source with a save area of 2 KiB where the patch puts the file, in the
  // data of track 6 sector 5 and track 7 sector 1, which the sample lays out as the
  // builder does.
  const Bytes source = read("src.d88");
  Bytes save = pattern(1024, 40);
  std::replace(save.begin(), save.end(), std::uint8_t{0}, std::uint8_t{1});
  const Bytes dump = with(with(source, sector_data(6, 5), save), sector_data(7, 1), save);
  write("dump.d88", dump);
  // A hand-made patch of the same manifest that writes the file's new place with one
  // TargetRead, and all else as the codec would.
  const Bytes text = read("text.bps");
  Bytes target;
  ASSERT_TRUE(bpstest::plain_apply(text, source, target));
  const std::size_t place = sector_data(6, 5);
  const std::size_t end = sector_data(7, 3) + (3178 - 1024 - 2048);
  std::size_t entry = end;  // the one other byte range that differs: the file's entry
  while (entry < target.size() && target[entry] == source[entry]) ++entry;
  std::size_t entry_end = target.size();
  while (entry_end > entry && target[entry_end - 1] == source[entry_end - 1]) --entry_end;
  ASSERT_LE(entry_end - entry, 4u);
  for (std::size_t at = 0; at < place; ++at) ASSERT_EQ(target[at], source[at]) << at;
  write("hand.bps", bpstest::PatchBuilder()
                        .pair(source, target)
                        .metadata(metadata_of(text))
                        .source_read(place)
                        .target_read(Bytes(target.begin() + static_cast<std::ptrdiff_t>(place),
                                           target.begin() + static_cast<std::ptrdiff_t>(end)))
                        .source_read(entry - end)
                        .target_read(Bytes(target.begin() + static_cast<std::ptrdiff_t>(entry),
                                           target.begin() + static_cast<std::ptrdiff_t>(entry_end)))
                        .source_read(target.size() - entry_end)
                        .build());
  ASSERT_TRUE(bpstest::plain_apply(read("hand.bps"), source, target));

  // As insert --relocate would place it in the dump: past the save area.
  const std::string carried =
      "talvenrode: warning: dump.d88 is another dump than the patch's source (CRC-32 " +
      hex32(bpstest::crc32_of(dump)) + ", the patch's " + hex32(bpstest::crc32_of(source)) +
      "); the patch is carried over, as every file it changes reads back as it makes it\n"
      "talvenrode: warning: image 0: bytes outside the game's files differ from the patch's "
      "source; kept where the patch does not write\n";
  const struct {
    std::vector<std::string> reserve;
    std::string place;
  } relocations[] = {{{}, "track 7 offset 1,024"}, {{"--reserve", "7"}, "track 8 offset 0"}};
  for (const char* patch : {"text.bps", "hand.bps"}) {
    SCOPED_TRACE(patch);
    std::vector<std::string> apply = {"patch", "apply", "dump.d88", patch, "-o", "out.d88"};
    result = talvenrode(apply);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(refused(
                              "000/FILE0003 would be written over 2,048 bytes at track 6 offset "
                              "4,096 that are not free in dump.d88 (free in the patch's source); "
                              "--relocate places it in free space instead")));
    EXPECT_EQ(names(),
              (std::vector<std::string>{"dump.d88", "hand.bps", "src.d88", "text.bps", "x"}));
    for (const auto& relocation : relocations) {
      SCOPED_TRACE(relocation.place);
      std::vector<std::string> options = {"--relocate"};
      options.insert(options.end(), relocation.reserve.begin(), relocation.reserve.end());
      std::vector<std::string> relocate = apply;
      relocate.insert(relocate.end(), options.begin(), options.end());
      result = talvenrode(relocate);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, console_message("000/FILE0003: 1,130 -> 3,178 bytes, moved from track "
                                            "0 offset 1,536 to " +
                                            relocation.place +
                                            "; the patch puts it at track 6 offset 4,096, over "
                                            "bytes that are not free in dump.d88\n"
                                            "wrote out.d88: 1 file changed\n"));
      EXPECT_EQ(result.err, console_message(carried));
      const Bytes out = read("out.d88");
      ASSERT_EQ(out.size(), dump.size());
      EXPECT_TRUE(std::equal(save.begin(), save.end(), out.begin() + sector_data(6, 5)));
      EXPECT_TRUE(std::equal(save.begin(), save.end(), out.begin() + sector_data(7, 1)));
      std::vector<std::string> insert = {"insert", "dump.d88", "-C", "x", "-o", "inserted.d88"};
      insert.insert(insert.end(), options.begin(), options.end());
      ASSERT_EQ(talvenrode(insert).status, 0);
      EXPECT_TRUE(out == read("inserted.d88"))
          << d88test::byte_differences(out, read("inserted.d88"));
      std::filesystem::remove(at("out.d88"));
      std::filesystem::remove(at("inserted.d88"));
    }
  }
}

// ---- What is there ---------------------------------------------------------------------

TEST_F(PatchLandingTest, AFileIsRefusedWhereTheDumpHoldsSomethingElseAndSaysWhat) {
  const Bytes moved = game_disk().file(1, 0, 0x00, pattern(3000, 2)).build();    // track 0 0..3000
  const Bytes added = game_disk().file(0x99, 0, 0x00, pattern(700, 9)).build();  // 0..700
  const Bytes grown = game_disk().file(0, 3, 0x00, pattern(1500, 1)).build();  // track 3 512..1500
  // On the catalogue track, in bytes the catalogue does not interpret.
  const Bytes moved_on_catalogue = game_disk().file(3, 79, 0x02, kFile3).build();
  const Bytes added_on_catalogue = game_disk().file(0x99, 79, 0x02, pattern(100, 9)).build();
  const Bytes grown_on_catalogue = game_disk().file(4, 78, 0x10, pattern(2000, 5)).build();
  const Bytes data = pattern(256, 77);
  const Bytes catalogue_byte = with(kGame, sector_data(79, 1) + 520, {0x42});
  const Bytes file9 = game_disk().file(9, 0, 0x02, pattern(200, 9)).build();
  // Tracks 79, 0, 1, ..., 78 in that order, and an image size that leaves out the last 600
  // bytes of track 78 sector 5, too few to be read as an image.
  const Bytes last_first = game_disk().image().write_first(79).build();
  const Bytes grown_last =
      game_disk().file(4, 78, 0x10, pattern(800, 5)).image().write_first(79).build();
  Bytes cut = last_first;
  for (int i = 0; i < 4; ++i) {
    cut[static_cast<std::size_t>(0x1C + i)] =
        static_cast<std::uint8_t>((kGame.size() - 600) >> (8 * i));
  }
  Bytes unlabelled = kGame;
  unlabelled[sector_data(79, 5) + 0x300] ^= 0xFF;  // the label's first byte
  const std::string in = " in game.d88 (free in the patch's source)";
  const std::string not_listed = files_not_listed();
  const std::string rest_differs = kRestDiffers;
  const std::string relocate = "; --relocate places it in free space instead";
  const std::string file9_changes = "\n000/FILE0009: would no longer read as it does in game.d88";
  const std::string catalogue_changes =
      "\nimage 0: its catalogue would change beyond the entries of the files the patch changes";
  const struct {
    const char* name;
    Bytes dump;
    Bytes source;
    Bytes patch;
    std::string err;
  } cases[] = {
      {"a moved file, over data", with(kGame, sector_data(0, 1) + 256, data), kGame,
       game_patch(kGame, moved),
       "000/FILE0001 would be written over 256 bytes at track 0 offset 256 that are not free" + in +
           relocate},
      {"an added file, over data", with(kGame, sector_data(0, 1) + 256, data), kGame,
       game_patch(kGame, added),
       "000/FILE0099 would be written over 256 bytes at track 0 offset 256 that are not free" + in +
           relocate},
      {"a grown file, over data", with(kGame, sector_data(3, 1) + 768, data), kGame,
       game_patch(kGame, grown),
       "000/FILE0000 would be written over 256 bytes at track 3 offset 768 that are not free" + in +
           relocate},
      {"a moved file, over another file between data",
       with(with(file9, sector_data(0, 1) + 256, data), sector_data(0, 2), data), kGame,
       game_patch(kGame, moved),
       "000/FILE0001 would be written over 200 bytes at track 0 offset 512 that hold 000/FILE0009" +
           in + ", and 512 bytes more that are not free" + relocate + file9_changes},
      {"an added file, over another file", file9, kGame, game_patch(kGame, added),
       "000/FILE0099 would be written over 188 bytes at track 0 offset 512 that hold 000/FILE0009" +
           in + relocate + file9_changes},
      {"a grown file, over another file", game_disk().file(9, 3, 0x04, pattern(200, 9)).build(),
       kGame, game_patch(kGame, grown),
       "000/FILE0000 would be written over 200 bytes at track 3 offset 1,024 that hold "
       "000/FILE0009" +
           in + relocate + file9_changes},
      {"a moved file, over the catalogue", catalogue_byte, kGame,
       game_patch(kGame, moved_on_catalogue),
       "000/FILE0003 would be written over 100 bytes at track 79 offset 512 that hold the "
       "catalogue of image 0 in game.d88 (not as the patch's source holds them)" +
           relocate + catalogue_changes},
      {"an added file, over the catalogue", catalogue_byte, kGame,
       game_patch(kGame, added_on_catalogue),
       "000/FILE0099 would be written over 100 bytes at track 79 offset 512 that hold the "
       "catalogue of image 0 in game.d88 (not as the patch's source holds them)" +
           relocate + catalogue_changes},
      {"a grown file, over the catalogue", catalogue_byte, kGame,
       game_patch(kGame, grown_on_catalogue),
       "000/FILE0004 would be written over 976 bytes at track 79 offset 0 that hold the catalogue "
       "of image 0 in game.d88 (not as the patch's source holds them)" +
           relocate + catalogue_changes},
      {"a moved file, in a damaged sector", damaged(kGame, 0, 2, 0xB0, 0), kGame,
       game_patch(kGame, moved),
       "000/FILE0001 would be written over 1,024 bytes at track 0 offset 1,024 that lie in track 0 "
       "sector 2 in game.d88, whose status is 0xb0 (free in the patch's source)" +
           relocate},
      {"an added file, in a damaged sector", damaged(kGame, 0, 1, 0, 0x10), kGame,
       game_patch(kGame, added),
       "000/FILE0099 would be written over 700 bytes at track 0 offset 0 that lie in track 0 "
       "sector 1 in game.d88, whose deleted mark is 0x10 (free in the patch's source)" +
           relocate},
      {"a grown file, in a damaged sector", damaged(kGame, 3, 2, 0xB0, 0x10), kGame,
       game_patch(kGame, grown),
       "000/FILE0000 would be written over 476 bytes at track 3 offset 1,024 that lie in track 3 "
       "sector 2 in game.d88, whose status is 0xb0 and deleted mark is 0x10 (free in the patch's "
       "source)" +
           relocate},
      {"a grown file, in a sector outside its image", cut, last_first,
       game_patch(last_first, grown_last),
       "000/FILE0004 would be written over 544 bytes at track 78 offset 4,352 that lie in track 78 "
       "sector 5 in game.d88, whose data lies outside image 0 (free in the patch's source)" +
           relocate +
           "\nthe patch would change bytes of game.d88 outside its disk images, which its "
           "manifest knows nothing of"},
      {"a moved file, on a dump whose disk is not one of the game", unlabelled, kGame,
       whole_target(kGame, moved),
       "000/FILE0001 would be written over 3,000 bytes at track 0 offset 0 that no disk of the "
       "game reads" +
           in + not_listed + rest_differs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.dump.size(), c.source.size());
    write("game.d88", c.dump);
    write("game.bps", c.patch);
    const CommandResult result =
        talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(refused(c.err)));
    EXPECT_EQ(names(), (std::vector<std::string>{"game.bps", "game.d88"}));
    // Where the dump holds what the source does, the same patch is applied.
    write("game.d88", c.source);
    EXPECT_EQ(talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"}).status, 0);
    std::filesystem::remove(at("out.d88"));
  }
}

// ---- As the source holds them ----------------------------------------------------------

TEST_F(PatchLandingTest, AFileGrownOverBytesTheSourceHadCarriesOverToADumpThatHasThem) {
  // insert --grow lets FILE0000 run on over bytes no file claims, free or not.
  const Bytes source = with(kGame, sector_data(3, 1) + 768, pattern(256, 77));
  write("src.d88", source);
  ASSERT_EQ(talvenrode({"extract", "src.d88", "-C", "x"}).status, 0);
  write("x/000/FILE0000", pattern(1500, 1));
  CommandResult result =
      talvenrode({"patch", "create", "src.d88", "-C", "x", "--grow", "-o", "grow.bps"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, console_message("x/000/FILE0000: 300 -> 1,500 bytes\nwrote grow.bps: 1 "
                                        "file changed, 5 unchanged, 0 not present\n"));
  // What the source holds where the file lands beyond its room: 512 bytes of sector 1,
  // then 476 of sector 2.
  const auto bytes_at = [&source](std::size_t at, std::size_t count) {
    return Bytes(source.begin() + static_cast<std::ptrdiff_t>(at),
                 source.begin() + static_cast<std::ptrdiff_t>(at + count));
  };
  const Bytes under =
      d88test::concat({bytes_at(sector_data(3, 1) + 512, 512), bytes_at(sector_data(3, 2), 476)});
  const Bytes patch = read("grow.bps");
  EXPECT_NE(metadata_of(patch).find("\"lands_on\":{\"size\":988,\"crc32\":\"" +
                                    hex32(bpstest::crc32_of(under)) + "\"}"),
            std::string::npos)
      << metadata_of(patch);
  Bytes target;
  ASSERT_TRUE(bpstest::plain_apply(patch, source, target));

  Bytes protected_dump = source;
  protected_dump[0x1A] = 0x10;
  write("game.d88", protected_dump);
  result = talvenrode({"patch", "apply", "game.d88", "grow.bps", "-o", "out.d88"});
  EXPECT_EQ(result.status, 0) << result.err;
  Bytes expected = target;
  expected[0x1A] = 0x10;
  EXPECT_TRUE(read("out.d88") == expected);

  // Another save there: refused, or placed anew as insert --relocate puts it.
  write("game.d88", with(source, sector_data(3, 1) + 768, pattern(256, 78)));
  result = talvenrode({"patch", "apply", "game.d88", "grow.bps", "-o", "other.d88"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            console_message("talvenrode: 000/FILE0000 would be written over 256 bytes at track 3 "
                            "offset 768 that are not free in game.d88 (not as the patch's source "
                            "holds them); --relocate places it in free space instead\n"
                            "talvenrode: nothing written to other.d88\n"));
  EXPECT_FALSE(std::filesystem::exists(at("other.d88")));
  result = talvenrode({"patch", "apply", "game.d88", "grow.bps", "-o", "other.d88", "--relocate"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, console_message("000/FILE0000: 300 -> 1,500 bytes, moved from track 3 "
                                        "offset 0 to track 0 offset 0; the patch puts it at track "
                                        "3 offset 0, over bytes that are not free in game.d88\n"
                                        "wrote other.d88: 1 file changed\n"));
  ASSERT_EQ(
      talvenrode({"insert", "game.d88", "-C", "x", "--relocate", "-o", "inserted.d88"}).status, 0);
  EXPECT_TRUE(read("other.d88") == read("inserted.d88"));
}

// ---- When placing anew fails -----------------------------------------------------------

TEST_F(PatchLandingTest, WhatCannotBePlacedAnewIsRefusedAndNothingIsWritten) {
  const Bytes moved = game_disk().file(1, 0, 0x00, pattern(3000, 2)).build();
  Bytes unlabelled = kGame;
  unlabelled[sector_data(79, 5) + 0x300] ^= 0xFF;  // the label's first byte
  // Track 0 all data: the patch that writes the whole target clears what lies past the
  // file there, which then looks free, but is not in the dump.
  const std::string not_listed = files_not_listed();
  const std::string rest_differs = kRestDiffers;
  Bytes track0;
  for (int r = 1; r <= 5; ++r)
    track0 = with(r == 1 ? kGame : track0, sector_data(0, r), pattern(1024, 70 + r));
  const struct {
    const char* name;
    Bytes dump;
    Bytes patch;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"no free run outside the reserved tracks",
       with(kGame, sector_data(0, 1) + 256, pattern(256, 77)),
       game_patch(kGame, moved),
       {"--relocate", "--reserve", "0-78"},
       "000/FILE0001 would be written over 256 bytes at track 0 offset 256 that are not free in "
       "game.d88 (free in the patch's source)\n"
       "000/FILE0001: 3,000 bytes need 12 free units in a row; no unit is free outside the "
       "reserved tracks; the reserved tracks stand in the way: without --reserve it would go to "
       "track 0 offset 512"},
      {"a dump whose disk is not one of the game",
       unlabelled,
       whole_target(kGame, moved),
       {"--relocate"},
       "000/FILE0001 would be written over 3,000 bytes at track 0 offset 0 that no disk of the "
       "game reads in game.d88 (free in the patch's source)" +
           not_listed + rest_differs},
      {"a place free only where the patch clears the dump",
       track0,
       whole_target(kGame, moved),
       {"--relocate"},
       "000/FILE0001 would be written over 2,048 bytes at track 0 offset 3,072 that are not free "
       "in game.d88 (free in the patch's source)" +
           rest_differs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("game.d88", c.dump);
    write("game.bps", c.patch);
    std::vector<std::string> args = {"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = talvenrode(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_message(refused(c.err)));
    EXPECT_EQ(names(), (std::vector<std::string>{"game.bps", "game.d88"}));
  }
}

// ---- Placed anew -----------------------------------------------------------------------

TEST_F(PatchLandingTest, AFileThatMayNotLandIsPlacedAsInsertWouldPlaceIt) {
  const Bytes dump = with(kGame, sector_data(0, 1) + 256, pattern(256, 77));
  const struct {
    const char* name;
    std::string path;
    Bytes bytes;
    Bytes target;
    std::vector<std::string> options;  // of insert, beside --relocate
    std::string line;
  } cases[] = {
      {"a moved file",
       "000/FILE0001",
       pattern(3000, 2),
       game_disk().file(1, 0, 0x00, pattern(3000, 2)).build(),
       {},
       "000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 0 offset "
       "512; the patch puts it at track 0 offset 0"},
      {"an added file",
       "000/FILE0099",
       pattern(700, 9),
       game_disk().file(0x99, 0, 0x00, pattern(700, 9)).build(),
       {"--add"},
       "000/FILE0099: 700 bytes, added at track 0 offset 512; the patch puts it at track 0 "
       "offset 0"},
      {"a moved file, off reserved tracks",
       "000/FILE0001",
       pattern(3000, 2),
       game_disk().file(1, 0, 0x00, pattern(3000, 2)).build(),
       {"--reserve", "0-1"},
       "000/FILE0001: 1,000 -> 3,000 bytes, moved from track 3 offset 2,048 to track 2 offset "
       "0; the patch puts it at track 0 offset 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_work();
    write("game.d88", dump);
    write("game.bps", game_patch(kGame, c.target));
    ASSERT_EQ(talvenrode({"extract", "game.d88", "-C", "x"}).status, 0);
    write("x/" + c.path, c.bytes);
    std::vector<std::string> insert = {"insert",     "game.d88", "-C",          "x",
                                       "--relocate", "-o",       "inserted.d88"};
    insert.insert(insert.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(talvenrode(insert).status, 0);

    std::vector<std::string> apply = {"patch", "apply",   "game.d88",  "game.bps",
                                      "-o",    "out.d88", "--relocate"};
    if (c.options.size() == 2) apply.insert(apply.end(), c.options.begin(), c.options.end());
    const CommandResult result = talvenrode(apply);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_message(c.line + ", over bytes that are not free in game.d88\n"
                                                   "wrote out.d88: 1 file changed\n"));
    EXPECT_TRUE(read("out.d88") == read("inserted.d88"))
        << d88test::byte_differences(read("out.d88"), read("inserted.d88"));
  }
}

TEST_F(PatchLandingTest, APatchThatAddsADiskCarriesOverAsTheDumpHasNoneOfItsBytes) {
  const Bytes second =
      d88test::GameDiskBuilder().disk_number(2).file(5, 0, 0, pattern(900, 3)).build();
  const Bytes target = d88test::concat({kGame, second});
  const Bytes dump = flipped(kGame, sector_data(10, 2) + 10);  // a byte of FILE0005
  write("game.d88", dump);
  const Bytes patch = game_patch(kGame, target);
  // None of the bytes FILE1005 takes are in the source, so none are to be as it has them.
  EXPECT_NE(metadata_of(patch).find("\"lands_on\":{\"size\":0,\"crc32\":\"00000000\"}"),
            std::string::npos)
      << metadata_of(patch);
  write("game.bps", patch);
  const CommandResult result =
      talvenrode({"patch", "apply", "game.d88", "game.bps", "-o", "out.d88"});
  EXPECT_EQ(result.status, 0) << result.err;
  const Bytes expected = flipped(target, sector_data(10, 2) + 10);
  EXPECT_TRUE(read("out.d88") == expected) << d88test::byte_differences(read("out.d88"), expected);
}

}  // namespace
