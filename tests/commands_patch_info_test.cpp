// patch info as a second front end calls it: the patch as bytes in memory, and what it
// makes, its manifest and its faults compared field by field, with no file system.

#include "commands/patch_info.h"

#include <gtest/gtest.h>

#include <string>

#include "game_patch/game_patch.h"
#include "patch/bps_encode.h"
#include "patch/crc32.h"
#include "testing/image_builder.h"
#include "tests/six_file_disk.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;
using namespace six_file_disk;

// Built before the tests run and then only read, so the tests can share it.
const Bytes kGame = game_disk().build();
// The same disk with file 1 given flipped contents; the manifest is later expected to list that
// file and no other.
const Bytes kEdited = game_disk().file(1, 3, 0x08, flipped(kFile1, 500)).build();

// Takes the patch by value so it can be moved into the source. The name "game.bps" is what the
// problems are expected to show.
InfoResult info_of(Bytes patch) {
  return patch_info(InfoRequest{Source::in_memory("game.bps", std::move(patch))});
}

// Calls the encoder directly, so the metadata can be any text, including none, where
// make_game_patch would write a real manifest. The patch itself stays valid, which leaves the
// metadata as the one thing under test.
Bytes with_metadata(const std::string& metadata) {
  Bytes patch;
  EXPECT_TRUE(bps::create_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(),
                                metadata, patch));
  return patch;
}

TEST(PatchInfoCommandTest, SaysWhatAPatchInMemoryMakesAndWhichFilesItsManifestLists) {
  MadePatch made;
  // Zero means success here, so the patch, manifest and sizes in `made` may be used after this
  // line.
  ASSERT_EQ(make_game_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(), made), 0);
  const InfoResult result = info_of(made.patch);
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_EQ(result.size, made.patch.size());
  EXPECT_EQ(result.info.source_size, kGame.size());
  EXPECT_EQ(result.info.source_crc, bps::crc32(kGame.data(), kGame.size()));
  EXPECT_EQ(result.info.target_size, kEdited.size());
  EXPECT_EQ(result.info.target_crc, bps::crc32(kEdited.data(), kEdited.size()));
  EXPECT_EQ(result.info.metadata.size(), made.metadata_size);
  // The manifest's contents count only in the state kRead, so the state is checked before the
  // files are.
  ASSERT_EQ(result.manifest.state, ManifestRead::kRead);
  ASSERT_EQ(result.manifest.manifest.files.size(), 1u);
  EXPECT_EQ(result.manifest.manifest.files[0].path(), "000/FILE0001");
}

TEST(PatchInfoCommandTest, WarnsOfAManifestItCannotReadAndShowsTheHeader) {
  MadePatch made;
  ASSERT_EQ(make_game_patch(kGame.data(), kGame.size(), kEdited.data(), kEdited.size(), made), 0);
  // Starts from a real manifest so that the version is the one thing wrong with it. The key is
  // replaced and its old value kept: "version":N becomes "version":99,"was":N, which is still well
  // formed whatever N is.
  std::string later = manifest_text(made.manifest);
  const std::size_t version = later.find("\"version\":");
  // If the key were not found, replace would throw on npos; this ends the test with a clear
  // failure instead.
  ASSERT_NE(version, std::string::npos);
  later.replace(version, std::string("\"version\":").size(), "\"version\":99,\"was\":");
  const struct {
    const char* name;
    std::string metadata;
    ManifestRead state;
  } cases[] = {
      {"none", "", ManifestRead::kNone},
      {"another's", "not a manifest", ManifestRead::kNone},
      {"a later version", later, ManifestRead::kLaterVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InfoResult result = info_of(with_metadata(c.metadata));
    EXPECT_EQ(result.manifest.state, c.state);
    // Metadata comes back unaltered even when it is no manifest that can be read.
    EXPECT_EQ(result.info.metadata, c.metadata);
    // Missing or foreign metadata is no fault in a patch, so it brings no warning; a manifest from
    // a later version does.
    if (c.state == ManifestRead::kNone) {
      EXPECT_TRUE(result.report.notices().empty());
      continue;
    }
    ASSERT_EQ(result.report.notices().size(), 1u);
    EXPECT_EQ(result.report.notices()[0].severity, Severity::kWarning);
    const auto& problem = std::get<ManifestProblem>(result.report.notices()[0].problem);
    EXPECT_EQ(problem.state, c.state);
    EXPECT_EQ(problem.shown, "game.bps");
    EXPECT_EQ(problem.version, 99);
    EXPECT_EQ(problem.instead, ManifestInstead::kHeaderOnly);
  }
}

TEST(PatchInfoCommandTest, RefusesWhatIsNoBpsPatchWithTheCodecsFigures) {
  Bytes bad_crc = with_metadata("");
  // A BPS patch ends with the CRC-32 of its own bytes, so changing the last byte spoils that
  // checksum and leaves the rest intact. XOR with 0xFF always gives a different byte.
  bad_crc[bad_crc.size() - 1] ^= 0xFF;
  // Each patch gets past the checks before its own: 64 bytes are enough not to be too short, so
  // the wrong magic is what is found, and the last patch is whole but for its checksum.
  const struct {
    const char* name;
    Bytes patch;
    bps::FaultKind kind;
  } cases[] = {
      {"empty", {}, bps::FaultKind::kTooShort},
      {"not BPS1", Bytes(64, 'x'), bps::FaultKind::kBadMagic},
      {"its CRC-32", bad_crc, bps::FaultKind::kPatchChecksum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InfoResult result = info_of(c.patch);
    ASSERT_EQ(result.report.notices().size(), 1u);
    EXPECT_TRUE(result.report.failed());
    const auto& problem = std::get<PatchProblem>(result.report.notices()[0].problem);
    EXPECT_EQ(problem.fault, PatchFault::kRefused);
    EXPECT_EQ(problem.shown, "game.bps");
    EXPECT_EQ(problem.refused.kind, c.kind);
    // The size stays 0 for a refused patch, even for the one of 64 bytes.
    EXPECT_EQ(result.size, 0u);
  }
}

}  // namespace
}  // namespace talvenrode::commands
