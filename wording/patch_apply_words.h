#ifndef WORDING_PATCH_APPLY_WORDS_H
#define WORDING_PATCH_APPLY_WORDS_H

// What patch apply and patch rebase say: of each thing they met, in the figures of their
// result, and of what they wrote (game_patch/written_changes.h) beside the files' lines:
// changes outside the files, where the manifest does not describe the patch, and what it
// may not change of another dump.

#include <string>

#include "commands/patch_apply.h"
#include "disk/layout.h"
#include "game_patch/written_changes.h"

namespace talvenrode::wording {

/// insert's words, which apply shares for a file it places anew: why it could not be
/// placed, with `root` before the paths of files, and its line (without its newline).
struct InsertWords {
  std::string (*refusal)(const Refusal& refusal, const std::string& root);
  std::string (*change)(const FileChange& change, const std::string& root, Layout layout);
};

/// What is said of `problem`, met by patch apply as `result` holds it.
std::string apply_problem_words(const commands::ApplyProblem& problem,
                                const commands::ApplyResult& result, const InsertWords& insert);

/// What patch apply says it wrote, or with a dry run would write: a line for each file it
/// changes and each other change where the patch has a manifest, and one of the output.
std::string applied_text(const commands::ApplyResult& result, const InsertWords& insert);

/// "image 2: name "TALVENRODE 2" -> "TALVENRODE X"", a line of the summary.
std::string other_change_line(const OtherChange& change);

/// "game.bps: its manifest does not list 000/FILE0005, which the patch changes", where the
/// manifest of the patch `patch` does not describe what it wrote.
std::string mismatch_text(const ManifestMismatch& mismatch, const Manifest& manifest,
                          const WrittenChanges& written, const std::string& patch);

/// Why the patch may not make `change` of the dump `input`.
std::string unsafe_text(const OtherChange& change, const std::string& input);

}  // namespace talvenrode::wording

#endif  // WORDING_PATCH_APPLY_WORDS_H
