#ifndef WORDING_EXTRACT_WORDS_H
#define WORDING_EXTRACT_WORDS_H

#include <string>

#include "commands/extract.h"

namespace talvenrode::wording {

/// What is said of a problem extract met.
std::string extract_words(const commands::ExtractProblem& problem);

}  // namespace talvenrode::wording

#endif  // WORDING_EXTRACT_WORDS_H
