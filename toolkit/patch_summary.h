#ifndef TOOLKIT_PATCH_SUMMARY_H
#define TOOLKIT_PATCH_SUMMARY_H

// What `patch apply` says of what it wrote (game_patch/written_changes.h) beside the files'
// lines: changes outside the files, where the manifest does not describe the patch, and
// what it may not change of another dump.

#include <string>

#include "game_patch/written_changes.h"

namespace talvenrode::toolkit {

/// "image 2: name "TALVENRODE 2" -> "TALVENRODE X"", a line of the summary.
std::string other_change_line(const OtherChange& change);

/// "game.bps: its manifest does not list 000/FILE0005, which the patch changes", where the
/// manifest of the patch `patch` does not describe what it wrote.
std::string mismatch_text(const ManifestMismatch& mismatch, const Manifest& manifest,
                          const WrittenChanges& written, const std::string& patch);

/// Why the patch may not make `change` of the dump `input`.
std::string unsafe_text(const OtherChange& change, const std::string& input);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_PATCH_SUMMARY_H
