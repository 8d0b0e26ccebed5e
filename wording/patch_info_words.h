#ifndef WORDING_PATCH_INFO_WORDS_H
#define WORDING_PATCH_INFO_WORDS_H

#include <string>

#include "commands/patch_info.h"

namespace talvenrode::wording {

/// What is said of a problem met by patch info.
std::string info_problem_words(const commands::InfoProblem& problem);

/// The lines of patch info on the patch `shown` (as messages name it).
std::string info_text(const std::string& shown, const commands::InfoResult& result);

/// patch info's JSON document of the patch named `argument` as given.
std::string info_json(const std::string& argument, const commands::InfoResult& result);

}  // namespace talvenrode::wording

#endif  // WORDING_PATCH_INFO_WORDS_H
