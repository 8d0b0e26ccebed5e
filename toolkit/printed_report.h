#ifndef TOOLKIT_PRINTED_REPORT_H
#define TOOLKIT_PRINTED_REPORT_H

#include "commands/report.h"
#include "toolkit/messages.h"

namespace talvenrode::toolkit {

/// Says `notice` on standard error in the words that `words` gives its problem.
template <typename Problem, typename Words>
void print_notice(const commands::Notice<Problem>& notice, Words words, Messages& messages) {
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

/// Says each notice of `report` on standard error, in its order, in the words that
/// `words` gives its problem.
template <typename Problem, typename Words>
void print_report(const commands::Report<Problem>& report, Words words, Messages& messages) {
  for (const commands::Notice<Problem>& notice : report.notices()) {
    print_notice(notice, words, messages);
  }
}

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_PRINTED_REPORT_H
