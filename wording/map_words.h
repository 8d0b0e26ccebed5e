#ifndef WORDING_MAP_WORDS_H
#define WORDING_MAP_WORDS_H

// The words of what map meets. Its maps are rendered by view/ (map_text.h, map_json.h,
// map_svg.h), from the document the command returns.

#include <string>

#include "commands/map.h"

namespace talvenrode::wording {

/// What is said of a problem map met.
std::string map_problem_words(const commands::MapProblem& problem);

}  // namespace talvenrode::wording

#endif  // WORDING_MAP_WORDS_H
