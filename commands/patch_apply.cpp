#include "commands/patch_apply.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "commands/d88_input.h"
#include "patch/bps_encode.h"
#include "platform/contents.h"

namespace talvenrode::commands {
namespace {

using Kind = ApplyNotice::Kind;

ApplyNotice notice(Kind kind, std::size_t index = 0) { return ApplyNotice{kind, index}; }

/// Says why the patch is not applied, in the order a reader wants it: the patch's fault,
/// or why the D88 file is not one it applies to, or each refusal of carrying it over.
void report_refusal(ApplyResult& result) {
  const GameApplyResult& game = result.game;
  Report<ApplyProblem>& report = result.report;
  switch (game.outcome) {
    case ApplyOutcome::kPatchFault: {
      PatchProblem refused;
      refused.fault = PatchFault::kRefused;
      refused.shown = result.patch_shown;
      refused.refused = game.bps.fault;
      report.error(refused);
      break;
    }
    case ApplyOutcome::kReadError:
    case ApplyOutcome::kNotTheSource:
    case ApplyOutcome::kOtherSize:
    case ApplyOutcome::kAlreadyTarget:
      report.error(notice(Kind::kRefused));
      break;
    case ApplyOutcome::kRefused:
      for (std::size_t i = 0; i < game.landings.refusals.size(); ++i)
        report.error(notice(Kind::kLanding, i));
      for (std::size_t i = 0; i < game.landings.placement.size(); ++i)
        report.error(notice(Kind::kPlacement, i));
      for (std::size_t i = 0; i < game.refusals.size(); ++i)
        report.error(notice(Kind::kDumpRefusal, i));
      for (std::size_t i = 0; i < game.mismatches.size(); ++i)
        report.error(notice(Kind::kMismatch, i));
      for (std::size_t i = 0; i < game.unsafe.size(); ++i) report.error(notice(Kind::kUnsafe, i));
      break;
    case ApplyOutcome::kApplied:
    case ApplyOutcome::kCarried:
      break;
  }
}

/// Warns that the patch was carried over to another dump, and how it differs; and where
/// its manifest does not describe what it wrote.
void report_applied(ApplyResult& result) {
  const GameApplyResult& game = result.game;
  if (game.outcome == ApplyOutcome::kCarried) {
    result.report.warning(notice(Kind::kCarried));
    for (std::size_t i = 0; i < game.differences.size(); ++i)
      result.report.warning(notice(Kind::kDifference, i));
  }
  if (!game.mismatches.empty()) {
    result.report.warning(notice(Kind::kMismatches));
    for (std::size_t i = 0; i < game.mismatches.size(); ++i)
      result.report.warning(notice(Kind::kMismatch, i));
  }
}

/// A plain BPS patch, with no manifest, from `source` to `target`; empty when either is
/// larger than the encoder counts.
std::vector<std::uint8_t> rebased_patch(const std::vector<std::uint8_t>& source,
                                        const std::vector<std::uint8_t>& target) {
  std::vector<std::uint8_t> patch;
  if (!bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", patch)) {
    patch.clear();
  }
  return patch;
}

/// Looks at the output before any other work: a path that cannot be written needs no
/// patching, and none may replace what is read.
bool looked_at(const ApplyRequest& request, WholeOutput& output, Report<ApplyProblem>& report) {
  return output.prepare(report) && output.apart_from(request.patch.file(), "the patch", report) &&
         (!request.rebase || output.apart_from(request.input.file(), "the D88 file", report));
}

}  // namespace

ApplyResult apply_patch(const ApplyRequest& request) {
  ApplyResult result;
  result.input_shown = request.input.shown();
  result.input_argument = request.input.argument();
  result.patch_shown = request.patch.shown();
  result.relocating = request.relocate.relocate;
  result.dry_run = request.dry_run;
  result.rebase = request.rebase;
  std::optional<WholeOutput> output = request.output;
  if (output) {
    if (!looked_at(request, *output, result.report)) return result;
    result.output_shown = output->shown();
    result.to_standard_output = output->prepared().standard_output;
  }
  if (request.before_reading && !request.before_reading()) {
    result.stopped = true;
    return result;
  }
  const auto nothing_written = [&result] {
    result.report.error(WriteProblem(WriteFault::kNothingWritten, result.output_shown));
  };

  if (request.input.is_standard_input() && request.patch.is_standard_input()) {
    result.report.error(notice(Kind::kBothStandardInput));
    nothing_written();
    return result;
  }
  // The patch first: what is wrong with it is wrong whatever the D88 file.
  PatchInput patch(request.patch);
  Report<PatchProblem> read;
  const bool patch_read = patch.read(read);
  result.report.take(read);
  if (!patch_read) {
    nothing_written();
    return result;
  }
  std::string().swap(patch.info().metadata);  // apply reads it again: held once is enough
  D88Input input(request.input);
  const bool input_read = input.open(Reading::kWhole, result.report);
  if (!input_read) return result;
  std::vector<std::uint8_t>& source = input.bytes();
  result.input_size = source.size();
  result.game = apply_game_patch(patch.data(), patch.size(), source.data(), source.size(),
                                 bps::kDefaultMaxTargetSize, request.relocate);
  patch.release();
  warn_of_manifest(result.game.manifest, result.patch_shown, ManifestInstead::kAppliedAsPlain,
                   result.report);
  if (!result.game.ok()) {
    report_refusal(result);
    nothing_written();
    return result;
  }
  report_applied(result);
  std::vector<std::uint8_t>& target = result.game.bps.target;
  result.target_size = target.size();
  std::vector<std::uint8_t> rebased;
  if (request.rebase) {
    rebased = rebased_patch(source, target);
    if (rebased.empty()) {
      ApplyNotice cannot = notice(Kind::kCannotRebase);
      cannot.error = EFBIG;
      result.report.error(cannot);
      nothing_written();
      return result;
    }
    result.rebased_size = rebased.size();
  }
  std::vector<std::uint8_t>().swap(source);

  if (output) {
    output->warn_of_links(result.report);
    if (!request.dry_run) {
      BytesContents contents(request.rebase ? rebased.data() : target.data(),
                             request.rebase ? rebased.size() : target.size());
      if (!output->write(contents, result.patch_shown, result.report)) return result;
    }
  }
  std::vector<std::uint8_t>().swap(target);
  result.written = output && !request.dry_run;
  return result;
}

}  // namespace talvenrode::commands
