#ifndef COMMANDS_DIFF_H
#define COMMANDS_DIFF_H

#include <string>
#include <variant>

#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "compare/d88_diff.h"

namespace talvenrode::commands {

enum class CompareFault {
  kBothStandardInput,  // standard input is named for both D88 files
  kCannotCompare,      // both were read, and comparing them failed (`error`)
};

/// What keeps diff from comparing `a` and `b` (as messages name them) that is neither's
/// own fault.
struct CompareProblem {
  CompareFault fault;
  std::string a;
  std::string b;
  int error = 0;  // errno-style
};

using DiffProblem = std::variant<InputProblem, CompareProblem>;

struct DiffRequest {
  Source a;
  Source b;
};

/// As diff(1) has it: the two are the same byte for byte, they differ, or they could not
/// be compared.
enum class DiffOutcome { kSame, kDiffer, kTrouble };

struct DiffResult {
  Report<DiffProblem> report;
  DiffOutcome outcome = DiffOutcome::kTrouble;
  D88Difference difference;  // unless kTrouble
};

/// How the two D88 files differ, image by image, each read whole.
DiffResult diff(const DiffRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_DIFF_H
