#ifndef WORDING_PATCH_CREATE_WORDS_H
#define WORDING_PATCH_CREATE_WORDS_H

#include <string>

#include "commands/patch_create.h"
#include "disk/layout.h"

namespace talvenrode::wording {

/// What is said of anything patch create met.
std::string patch_create_words(const commands::PatchCreateProblem& problem);

/// What a patch made changes: with edits, insert's lines and summary of the files below
/// `directory` in `layout`; else a line per file of its manifest, and what was written.
std::string patch_create_summary(const commands::PatchCreateResult& result,
                                 const std::string& directory, Layout layout);

}  // namespace talvenrode::wording

#endif  // WORDING_PATCH_CREATE_WORDS_H
