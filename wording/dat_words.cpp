/*
 * Turns the outcome of writing a DAT into English. dat_problem_words takes whichever kind of
 * problem the variant holds and passes it to the wording for that kind, with dat_file_words
 * covering the faults of single D88 files.
 */
#include "wording/dat_words.h"

#include <variant>

#include "platform/path_text.h"
#include "wording/input_words.h"
#include "wording/output_words.h"
#include "wording/words.h"

namespace talvenrode::wording {

using commands::DatFileFault;

std::string dat_file_words(const commands::DatFileProblem& problem) {
  switch (problem.fault) {
    case DatFileFault::kStandardInputTwice:
      return "cannot read standard input for more than one D88 file";
    case DatFileFault::kCannotRead:
      return "cannot read " + problem.shown + ": " + reason(problem.error);
    case DatFileFault::kTooLarge:
      return "cannot read " + problem.shown + ": it is over 1 GiB, more than a DAT holds";
    case DatFileFault::kNotADat:
      return problem.shown + ": line " + std::to_string(problem.line) + ": " + problem.reason;
    case DatFileFault::kOutputIsInput:
      return "will not overwrite " + shown_path(problem.output) + ": it is the D88 file " +
             problem.shown + ", which is read";
  }
  // A fault with no case above still names its file.
  return problem.shown;
}

std::string dat_problem_words(const commands::DatProblem& problem) {
  if (const auto* input = std::get_if<commands::InputProblem>(&problem)) return input_words(*input);
  if (const auto* write = std::get_if<commands::WriteProblem>(&problem)) return write_words(*write);
  // std::get throws std::bad_variant_access for any other alternative, so a new kind of problem
  // needs its own branch above.
  return dat_file_words(std::get<commands::DatFileProblem>(problem));
}

// Unlike the problem texts built here, this one ends its own line: 1 gives "1 dump", 0 and 2 give
// "0 dumps" and "2 dumps".
std::string dat_written(const std::string& output, std::size_t dumps) {
  return "wrote " + output + ": " + std::to_string(dumps) + (dumps == 1 ? " dump\n" : " dumps\n");
}

}  // namespace talvenrode::wording
