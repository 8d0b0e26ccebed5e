#ifndef WORDING_INPUT_WORDS_H
#define WORDING_INPUT_WORDS_H

#include <string>

#include "commands/input_problem.h"

namespace talvenrode::wording {

/// What is said of a problem met reading a file.
std::string input_words(const commands::InputProblem& problem);

}  // namespace talvenrode::wording

#endif  // WORDING_INPUT_WORDS_H
