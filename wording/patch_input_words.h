#ifndef WORDING_PATCH_INPUT_WORDS_H
#define WORDING_PATCH_INPUT_WORDS_H

#include <string>

#include "commands/patch_input.h"

namespace talvenrode::wording {

/// Why the codec refused the patch `name`, by the figures of `fault`.
std::string patch_fault_words(const bps::Fault& fault, const std::string& name);

/// What is said of a problem met reading a patch.
std::string patch_problem_words(const commands::PatchProblem& problem);

/// The warning of a manifest that is there but is not read.
std::string manifest_problem_words(const commands::ManifestProblem& problem);

}  // namespace talvenrode::wording

#endif  // WORDING_PATCH_INPUT_WORDS_H
