#include "commands/diff.h"

#include "commands/d88_input.h"

namespace talvenrode::commands {

DiffResult diff(const DiffRequest& request) {
  DiffResult result;
  D88Input a(request.a);
  D88Input b(request.b);
  if (a.is_standard_input() && b.is_standard_input()) {
    result.report.error(CompareProblem{CompareFault::kBothStandardInput, a.shown(), b.shown()});
    return result;
  }
  const bool opened =
      a.open(Reading::kWhole, result.report) && b.open(Reading::kWhole, result.report);
  if (!opened) return result;
  result.difference =
      compare_d88(a.bytes().data(), a.bytes().size(), b.bytes().data(), b.bytes().size());
  if (result.difference.error != 0) {
    // Both are read whole before; a failure here is of memory, which the reader reports
    // as a read error of whichever file it was reading.
    CompareProblem failed{CompareFault::kCannotCompare, a.shown(), b.shown()};
    failed.error = result.difference.error;
    result.report.error(failed);
    return result;
  }
  result.outcome = result.difference.same ? DiffOutcome::kSame : DiffOutcome::kDiffer;
  return result;
}

}  // namespace talvenrode::commands
