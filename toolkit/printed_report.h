#ifndef TOOLKIT_PRINTED_REPORT_H
#define TOOLKIT_PRINTED_REPORT_H

#include "commands/report.h"
#include "toolkit/messages.h"

namespace talvenrode::toolkit {

/// Says each notice of `report` on standard error, in its order, in the words that
/// `words` gives its problem.
template <typename Problem, typename Words>
void print_report(const commands::Report<Problem>& report, Words words, Messages& messages) {
  for (const commands::Notice<Problem>& notice : report.notices()) {
    switch (notice.severity) {
      case commands::Severity::kError:
        messages.error(words(notice.problem));
        break;
      case commands::Severity::kWarning:
        messages.warning(words(notice.problem));
        break;
      case commands::Severity::kNote:
        messages.note(words(notice.problem));
        break;
    }
  }
}

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_PRINTED_REPORT_H
