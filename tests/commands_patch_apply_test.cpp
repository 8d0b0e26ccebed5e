// patch apply and patch rebase as a second front end calls them: the D88 file and the patch
// as bytes in memory, the output to memory, and the result and its refusals compared field
// by field, with no file system.

#include "commands/patch_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "patch/bps_encode.h"
#include "patch/crc32.h"
#include "testing/image_builder.h"
#include "tests/six_file_disk.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;
using d88test::pattern;
using namespace six_file_disk;
using Kind = ApplyNotice::Kind;

const Bytes kGame = game_disk().build();
// Slot 1 with its byte 500 changed, slot 3 with 100 other bytes.
const Bytes kEdited =
    game_disk().file(1, 3, 0x08, flipped(kFile1, 500)).file(3, 4, 0x08, pattern(100, 40)).build();

/// Where the data of sector `r` of track `track` of the first image lies, as the builder
/// lays out a disk of the game: every track in order, its five sectors in order.
std::size_t sector_data(int track, int r) {
  return 688 + static_cast<std::size_t>(track) * 5 * (16 + 1024) +
         static_cast<std::size_t>(r - 1) * (16 + 1024) + 16;
}

Bytes game_patch(const Bytes& source, const Bytes& target) {
  MadePatch made;
  EXPECT_EQ(make_game_patch(source.data(), source.size(), target.data(), target.size(), made), 0);
  return made.patch;
}

Bytes plain_patch(const Bytes& source, const Bytes& target) {
  Bytes patch;
  EXPECT_TRUE(
      bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", patch));
  return patch;
}

/// patch apply of `patch` to `dump`, both in memory, written to `sink` unless `dry_run`.
ApplyRequest request_of(const Bytes& dump, const Bytes& patch, MemorySink& sink,
                        bool dry_run = false) {
  ApplyRequest request;
  request.input = Source::in_memory("dump.d88", dump);
  request.patch = Source::in_memory("game.bps", patch);
  request.output = WholeOutput::to_sink("the D88 file", sink, "out.d88");
  request.dry_run = dry_run;
  return request;
}

/// The kinds of notice of `result` that are ApplyNotices, or -1 for any other, in order.
std::vector<int> notice_kinds(const ApplyResult& result) {
  std::vector<int> kinds;
  for (const Notice<ApplyProblem>& notice : result.report.notices()) {
    const auto* apply = std::get_if<ApplyNotice>(&notice.problem);
    kinds.push_back(apply ? static_cast<int>(apply->kind) : -1);
  }
  return kinds;
}

/// That `result` ends with "nothing written to out.d88", and its sink holds nothing.
void expect_nothing_written(const ApplyResult& result, MemorySink& sink) {
  ASSERT_FALSE(result.report.notices().empty());
  const Notice<ApplyProblem>& last = result.report.notices().back();
  EXPECT_EQ(last.severity, Severity::kError);
  const auto* nothing = std::get_if<WriteProblem>(&last.problem);
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->fault, WriteFault::kNothingWritten);
  EXPECT_EQ(nothing->name, "out.d88");
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(PatchApplyCommandTest, AppliesAPatchInMemoryToItsSourceInMemory) {
  const Bytes patch = game_patch(kGame, kEdited);
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "written");
    MemorySink sink;
    const ApplyResult result = apply_patch(request_of(kGame, patch, sink, dry_run));
    EXPECT_TRUE(result.report.notices().empty());
    EXPECT_EQ(result.game.outcome, ApplyOutcome::kApplied);
    EXPECT_EQ(result.written, !dry_run);
    EXPECT_EQ(sink.bytes(), dry_run ? Bytes() : kEdited);
    EXPECT_EQ(result.input_shown, "dump.d88");
    EXPECT_EQ(result.patch_shown, "game.bps");
    EXPECT_EQ(result.output_shown, "out.d88");
    EXPECT_TRUE(result.to_standard_output);
    EXPECT_EQ(result.input_size, kGame.size());
    EXPECT_EQ(result.target_size, kEdited.size());
    EXPECT_EQ(result.game.bps.target_crc, bps::crc32(kEdited.data(), kEdited.size()));
    EXPECT_TRUE(result.game.bps.target.empty());  // let go of once written
    ASSERT_EQ(result.game.manifest.state, ManifestRead::kRead);
    ASSERT_EQ(result.game.written.files.size(), 2u);
    EXPECT_EQ(result.game.written.files[0].slot, 1);
    EXPECT_EQ(result.game.written.files[1].slot, 3);
  }
}

TEST(PatchApplyCommandTest, AnOutputThatFailsIsSaidAndNotCountedAsWritten) {
  class FullSink : public ByteSink {
   public:
    int write(const std::uint8_t*, std::size_t) override { return ENOSPC; }
  };
  FullSink full;
  MemorySink unused;
  ApplyRequest request = request_of(kGame, game_patch(kGame, kEdited), unused);
  request.output = WholeOutput::to_sink("the D88 file", full, "out.d88");
  const ApplyResult result = apply_patch(request);
  EXPECT_FALSE(result.written);
  ASSERT_EQ(result.report.notices().size(), 1u);
  const auto& problem = std::get<WriteProblem>(result.report.notices()[0].problem);
  EXPECT_EQ(problem.fault, WriteFault::kCannotWriteSink);
  EXPECT_EQ(problem.error, ENOSPC);
}

TEST(PatchApplyCommandTest, RebaseWritesAPlainPatchFromTheDumpToWhatApplyMakes) {
  // Another dump: slot 5 differs, which the patch does not change.
  Bytes dump = kGame;
  dump[sector_data(10, 2) + 7] ^= 0xFF;
  Bytes expected = kEdited;
  expected[sector_data(10, 2) + 7] ^= 0xFF;
  MemorySink rebased;
  ApplyRequest request = request_of(dump, game_patch(kGame, kEdited), rebased);
  request.rebase = true;
  const ApplyResult result = apply_patch(request);
  EXPECT_EQ(result.game.outcome, ApplyOutcome::kCarried);
  EXPECT_FALSE(result.report.failed());
  EXPECT_EQ(result.rebased_size, rebased.bytes().size());
  // The plain patch it wrote makes the same of the dump, with no manifest.
  MemorySink applied;
  const ApplyResult again = apply_patch(request_of(dump, rebased.bytes(), applied));
  EXPECT_TRUE(again.report.notices().empty());
  EXPECT_EQ(again.game.outcome, ApplyOutcome::kApplied);
  EXPECT_EQ(again.game.manifest.state, ManifestRead::kNone);
  EXPECT_EQ(applied.bytes(), expected);
}

TEST(PatchApplyCommandTest, CarriesAPatchOverToAnotherDumpAndSaysHowItDiffers) {
  Bytes dump = kGame;
  dump[sector_data(10, 2) + 7] ^= 0xFF;  // in slot 5, which the patch keeps
  Bytes expected = kEdited;
  expected[sector_data(10, 2) + 7] ^= 0xFF;
  MemorySink sink;
  const ApplyResult result = apply_patch(request_of(dump, game_patch(kGame, kEdited), sink));
  ASSERT_EQ(result.game.outcome, ApplyOutcome::kCarried);
  EXPECT_EQ(sink.bytes(), expected);
  EXPECT_TRUE(result.written);
  // The carrying over, then each difference in the library's order, as warnings.
  ASSERT_FALSE(result.game.differences.empty());
  const auto& notices = result.report.notices();
  ASSERT_EQ(notices.size(), 1 + result.game.differences.size());
  for (std::size_t i = 0; i < notices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notices[i].severity, Severity::kWarning);
    const ApplyNotice& notice = std::get<ApplyNotice>(notices[i].problem);
    EXPECT_EQ(notice.kind, i == 0 ? Kind::kCarried : Kind::kDifference);
    if (i > 0) {
      EXPECT_EQ(notice.index, i - 1);
    }
  }
  const DumpDifference& kept = result.game.differences.back();
  EXPECT_EQ(kept.kind, DumpDifference::Kind::kKeptFile);
  EXPECT_EQ(kept.slot, 5);
}

TEST(PatchApplyCommandTest, RefusesWhatItMayNotApplyAndWritesNothing) {
  const Bytes patch = game_patch(kGame, kEdited);
  Bytes longer = kGame;
  longer.push_back(0);
  Bytes other = kGame;
  other[sector_data(3, 1) + 5] ^= 0xFF;  // in slot 0
  struct Case {
    const char* name;
    Bytes dump;
    Bytes patch;
    ApplyOutcome outcome;
  };
  const Case cases[] = {
      {"another dump, a plain patch", other, plain_patch(kGame, kEdited),
       ApplyOutcome::kNotTheSource},
      {"another size", longer, patch, ApplyOutcome::kOtherSize},
      {"the target already", kEdited, patch, ApplyOutcome::kAlreadyTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySink sink;
    const ApplyResult result = apply_patch(request_of(c.dump, c.patch, sink));
    EXPECT_EQ(result.game.outcome, c.outcome);
    EXPECT_EQ(result.input_size, c.dump.size());
    EXPECT_EQ(notice_kinds(result), (std::vector<int>{static_cast<int>(Kind::kRefused), -1}));
    EXPECT_EQ(result.report.notices()[0].severity, Severity::kError);
    expect_nothing_written(result, sink);
  }
}

TEST(PatchApplyCommandTest, AFileThatMayNotLandIsRefusedOrWithRelocatePlacedAnew) {
  // Slot 1 moved to track 0, where the dump holds data of its own at offset 256.
  const Bytes moved = game_disk().file(1, 0, 0x00, pattern(3000, 2)).build();
  Bytes dump = kGame;
  const Bytes data = pattern(256, 77);
  std::copy(data.begin(), data.end(), dump.begin() + sector_data(0, 1) + 256);
  const Bytes patch = game_patch(kGame, moved);

  MemorySink refused_sink;
  const ApplyResult refused = apply_patch(request_of(dump, patch, refused_sink));
  EXPECT_EQ(refused.game.outcome, ApplyOutcome::kRefused);
  EXPECT_EQ(notice_kinds(refused), (std::vector<int>{static_cast<int>(Kind::kLanding), -1}));
  ASSERT_EQ(refused.game.landings.refusals.size(), 1u);
  const LandingRefusal& landing = refused.game.landings.refusals[0];
  EXPECT_EQ(refused.game.manifest.manifest.files[landing.file].slot, 1);
  EXPECT_EQ(landing.on.kind, LandedOn::Kind::kData);
  EXPECT_EQ(landing.bytes, 256u);
  EXPECT_EQ(landing.track, 0);
  EXPECT_EQ(landing.offset, 256);
  EXPECT_TRUE(landing.source_free);
  EXPECT_TRUE(landing.relocatable);
  EXPECT_FALSE(refused.relocating);
  expect_nothing_written(refused, refused_sink);

  MemorySink placed_sink;
  ApplyRequest relocating = request_of(dump, patch, placed_sink);
  relocating.relocate.relocate = true;
  const ApplyResult placed = apply_patch(relocating);
  EXPECT_EQ(placed.game.outcome, ApplyOutcome::kCarried);
  EXPECT_FALSE(placed.report.failed());
  EXPECT_TRUE(placed.relocating);
  ASSERT_EQ(placed.game.landings.relocated.size(), 1u);
  EXPECT_EQ(placed.game.landings.relocated[0].patch_track, 0);
  EXPECT_EQ(placed_sink.bytes().size(), dump.size());
  // The dump's own data stays where it was.
  EXPECT_TRUE(
      std::equal(data.begin(), data.end(), placed_sink.bytes().begin() + sector_data(0, 1) + 256));
}

TEST(PatchApplyCommandTest, APatchAtFaultIsRefusedBeforeTheD88FileIsRead) {
  Bytes damaged = game_patch(kGame, kEdited);
  damaged[0] = 'X';
  MemorySink sink;
  // Bytes that are no D88 file: were they read, that would be said first.
  const ApplyResult result = apply_patch(request_of(Bytes(10, 0), damaged, sink));
  ASSERT_EQ(result.report.notices().size(), 2u);
  const auto& problem = std::get<PatchProblem>(result.report.notices()[0].problem);
  EXPECT_EQ(problem.fault, PatchFault::kRefused);
  EXPECT_EQ(problem.shown, "game.bps");
  EXPECT_EQ(problem.refused.kind, bps::FaultKind::kBadMagic);
  expect_nothing_written(result, sink);

  // A good patch on bytes that are no D88 file: the reading's fault, and nothing more.
  MemorySink other;
  const ApplyResult unread =
      apply_patch(request_of(Bytes(10, 0), game_patch(kGame, kEdited), other));
  ASSERT_EQ(unread.report.notices().size(), 1u);
  const auto& input = std::get<InputProblem>(unread.report.notices()[0].problem);
  EXPECT_EQ(input.fault, InputFault::kShorterThanHeader);
  EXPECT_EQ(input.shown, "dump.d88");
  EXPECT_TRUE(other.bytes().empty());
}

TEST(PatchApplyCommandTest, NothingIsReadOfAnOutputRefusedOrStoppedByItsCaller) {
  int calls = 0;
  const auto stop = [&calls] {
    ++calls;
    return false;
  };
  MemorySink sink;
  ApplyRequest request = request_of(Bytes(10, 0), Bytes(10, 0), sink);
  request.before_reading = stop;
  const ApplyResult stopped = apply_patch(request);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.report.notices().empty());

  // An empty name is refused before the caller is asked, and before anything is read.
  request.output = WholeOutput::named("", "the D88 file", nullptr);
  calls = 0;
  const ApplyResult refused = apply_patch(request);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(refused.report.notices().size(), 1u);
  const auto& problem = std::get<WriteProblem>(refused.report.notices()[0].problem);
  EXPECT_EQ(problem.fault, WriteFault::kRefused);
  EXPECT_EQ(problem.output.problem, OutputProblem::kEmptyName);

  // Standard input for both, with no output named: said before either is read.
  ApplyRequest both;
  both.input = Source::named("-");
  both.patch = Source::named("-");
  both.dry_run = true;
  const ApplyResult twice = apply_patch(both);
  EXPECT_EQ(notice_kinds(twice),
            (std::vector<int>{static_cast<int>(Kind::kBothStandardInput), -1}));
  EXPECT_EQ(std::get<WriteProblem>(twice.report.notices()[1].problem).name, "");
}

}  // namespace
}  // namespace talvenrode::commands
