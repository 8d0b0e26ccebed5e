/*
 * Makes a patch from an original D88 file to a second one, or to a copy of the original changed by
 * edits. Both buffers are complete before make_game_patch compares them, and the output path is
 * looked at before either is filled. A step that fails returns early with its reason in the
 * report, leaving `written` false.
 */
#include "commands/patch_create.h"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "commands/d88_input.h"
#include "d88/d88_file.h"
#include "game_patch/game_patch.h"
#include "patch/bps_encode.h"
#include "platform/contents.h"

namespace talvenrode::commands {

PatchCreateResult patch_create(const PatchCreateRequest& request) {
  PatchCreateResult result;
  // Before any other work: a path that cannot be written needs no patch.
  WholeOutput output = request.output;
  {
    if (!output.prepare(result.report)) return result;
  }
  D88Input original(request.original);
  std::optional<D88Input> modified;
  if (request.modified) modified.emplace(*request.modified);
  // Standard input can be read to its end only once, so it cannot supply both files.
  if (modified && original.is_standard_input() && modified->is_standard_input()) {
    result.report.error(CreateProblem{CreateFault::kBothStandardInput, original.shown()});
    return result;
  }
  // The null entry stands for the absent second file when the target comes from edits.
  for (const D88Input* input : {&original, modified ? &*modified : nullptr}) {
    if (input != nullptr && !output.apart_from(input->file(), "the D88 file", result.report)) {
      return result;
    }
  }
  if (request.before_reading && !request.before_reading()) return result;
  result.output = output.shown();

  if (!original.open(Reading::kWhole, result.report)) return result;
  std::vector<std::uint8_t>& source = original.bytes();
  std::vector<std::uint8_t> target;
  if (!modified) {
    target = source;  // the plan changes it in place into the new D88 file
    d88::D88File d88;
    d88.open_memory(target.data(), target.size());
    Report<InsertProblem> plan_report;
    result.planned.emplace();
    const bool planned = plan_edits(d88, target, request.edits, original.shown(), result.output,
                                    plan_report, *result.planned);
    result.report.take(plan_report);
    if (!planned) return result;
  } else if (!modified->open(Reading::kWhole, result.report)) {
    return result;
  } else {
    // The bytes are moved out first, so dropping the reader leaves `target` intact.
    target = std::move(modified->bytes());
    modified.reset();
  }

  MadePatch made;
  const int error =
      make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  if (error == EFBIG) {
    result.report.error(
        CreateProblem{CreateFault::kTooLarge, original.shown(), bps::kMaxEncodeSize});
  } else if (error != 0) {
    result.report.error(unreadable(original.shown(), error));
  }
  // Whichever error was reported above, this notice follows it and ends the report.
  if (error != 0) {
    result.report.error(nothing_written(result.output));
    return result;
  }
  // The patch is all that is written: the D88 files' memory goes back first.
  std::vector<std::uint8_t>().swap(source);
  // Swapping with an empty temporary gives up the capacity, which clear() would keep.
  std::vector<std::uint8_t>().swap(target);
  result.manifest = std::move(made.manifest);
  result.unchanged = static_cast<std::uint64_t>(made.unchanged);
  output.warn_of_links(result.report);
  BytesContents contents(made.patch.data(), made.patch.size());
  // After a failed write the manifest and `unchanged` are still filled in; only `written` tells
  // the outcome.
  result.written = output.write(contents, original.shown(), result.report);
  return result;
}

}  // namespace talvenrode::commands
