#ifndef COMMANDS_PATCH_APPLY_H
#define COMMANDS_PATCH_APPLY_H

// patch apply and patch rebase: a patch applied to a D88 file, or carried over to another
// dump, as game_patch/game_patch.h says; its result written whole, or, for rebase, a plain
// BPS patch from the D88 file to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "commands/input_problem.h"
#include "commands/patch_input.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"
#include "game_patch/game_patch.h"

namespace talvenrode::commands {

struct ApplyRequest {
  Source input;  // the D88 file
  Source patch;
  /// Where the result goes; none for a dry run that names no output.
  std::optional<WholeOutput> output;
  bool dry_run = false;  // everything but the writing
  /// patch rebase: the output is a plain BPS patch from the D88 file to what apply makes.
  bool rebase = false;
  RelocateOptions relocate;
  /// Called once the output has been looked at and found writable, before anything is
  /// read; false ends the command there with nothing more in its report (a front end that
  /// refuses its own standard output has said why).
  std::function<bool()> before_reading;
};

/// Something patch apply met, in the figures of `result` (ApplyResult::game): an index
/// into the vector the kind names.
struct ApplyNotice {
  enum class Kind {
    kBothStandardInput,  // error: the D88 file and the patch are both standard input
    kRefused,            // error: game.outcome, one of kReadError, kNotTheSource, kOtherSize,
                         // kAlreadyTarget (kPatchFault is a PatchProblem)
    kLanding,            // error: game.landings.refusals[index]
    kPlacement,          // error: game.landings.placement[index]
    kDumpRefusal,        // error: game.refusals[index]
    kMismatch,           // game.mismatches[index]: an error of a refusal, else a warning
    kUnsafe,             // error: game.unsafe[index]
    kCarried,            // warning: the patch is carried over to another dump
    kDifference,         // warning: game.differences[index]
    kMismatches,         // warning: the manifest does not describe what the patch writes
    kCannotRebase,       // error: the new patch cannot be made (`error`)
  };
  Kind kind;
  std::size_t index = 0;
  int error = 0;
};

using ApplyProblem =
    std::variant<InputProblem, WriteProblem, PatchProblem, ManifestProblem, ApplyNotice>;

struct ApplyResult {
  Report<ApplyProblem> report;
  /// The D88 file as messages name it (Source::shown), and as given (Source::argument);
  /// the patch as messages name it.
  std::string input_shown;
  std::string input_argument;
  std::string patch_shown;
  bool relocating = false;
  bool dry_run = false;
  bool rebase = false;
  std::uint64_t input_size = 0;
  /// The library's result, once the patch was applied; its target is let go once written.
  GameApplyResult game;
  /// The output as messages name it ("" where there is none), and whether it is standard
  /// output (or memory).
  std::string output_shown;
  bool to_standard_output = false;
  /// Whether the output was written (never for a dry run); and what was, or for a dry run
  /// would be, written once the report holds no error: the D88 file made (`target_size`,
  /// game.bps.target_crc), or for rebase a patch of `rebased_size` bytes to it.
  bool written = false;
  std::uint64_t target_size = 0;
  std::uint64_t rebased_size = 0;
  /// The front end stopped the command before it read anything (before_reading).
  bool stopped = false;
};

/// Applies the patch to the D88 file (or for rebase makes a plain patch of it), and
/// writes the result whole, as the request says. The output is looked at before any other
/// work; nothing is written of a refusal, and the report then ends by saying so.
ApplyResult apply_patch(const ApplyRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_PATCH_APPLY_H
