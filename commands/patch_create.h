#ifndef COMMANDS_PATCH_CREATE_H
#define COMMANDS_PATCH_CREATE_H

// A BPS patch from one D88 file to another, or to what insert would write of edits.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "commands/input_problem.h"
#include "commands/insert.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"
#include "game_patch/manifest.h"

namespace talvenrode::commands {

enum class CreateFault {
  kBothStandardInput,  // both D88 files are to be read from standard input
  kTooLarge,           // a D88 file is larger than the encoder takes (`most` bytes)
};

/// What patch create itself refuses; `original` names the D88 file the patch starts from.
struct CreateProblem {
  CreateFault fault;
  std::string original;
  std::uint64_t most = 0;
};

using PatchCreateProblem = std::variant<InputProblem, WriteProblem, EditProblem, CreateProblem>;

struct PatchCreateRequest {
  Source original;
  /// The D88 file the patch makes; none: what insert would write of `edits` into a copy
  /// of the original.
  std::optional<Source> modified;
  Edits edits;
  /// Where the patch goes (WholeOutput::named with "the patch", or to_sink).
  WholeOutput output;
  /// Called once the output is prepared and apart from the D88 files, before anything is
  /// read; false stops the command there, its caller having said why.
  std::function<bool()> before_reading;
};

struct PatchCreateResult {
  /// In order: the output's preparing, the D88 files' reading, with edits what the plan
  /// met, the making of the patch, its writing.
  Report<PatchCreateProblem> report;
  /// With edits: what the plan changes, as insert would say it.
  std::optional<PlannedEdits> planned;
  /// The patch's manifest, and the used slots of the modified D88 file it keeps as they are.
  Manifest manifest;
  std::uint64_t unchanged = 0;
  std::string output;  // the patch as it is named: its path, or "standard output"
  bool written = false;
};

PatchCreateResult patch_create(const PatchCreateRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_PATCH_CREATE_H
