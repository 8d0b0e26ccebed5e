/*
 * Opens the D88 file through the base class and prints what the report gathered, whether or not
 * the opening succeeded.
 */
#include "toolkit/d88_input.h"

#include "toolkit/printed_report.h"
#include "wording/input_words.h"

namespace talvenrode::toolkit {

bool D88Input::open(Reading reading, Messages& messages) {
  commands::Report<commands::InputProblem> report;
  const bool opened = commands::D88Input::open(reading, report);
  print_report(report, wording::input_words, messages);
  return opened;
}

}  // namespace talvenrode::toolkit
