#ifndef WORDING_INSERT_WORDS_H
#define WORDING_INSERT_WORDS_H

#include <string>
#include <vector>

#include "commands/insert.h"
#include "insert/insert_plan.h"

namespace talvenrode::wording {

/// What a plan says of `refusal`, with `root` before the paths of files.
std::string refusal_words(const Refusal& refusal, const std::string& root);

/// The line of a file a plan writes (without its newline): "000/FILE0003: 100 -> 90
/// bytes", and where it goes when it does not stay where it lies.
std::string change_words(const FileChange& change, const std::string& root, Layout layout);

/// What is said of a file left out, a file not read, a directory laid out otherwise or a
/// refusal.
std::string edit_words(const commands::EditProblem& problem);

/// What is said of anything insert met.
std::string insert_words(const commands::InsertProblem& problem);

/// A line per file that `planned` changes, in the order of images and slots, with the
/// paths below `directory` in `layout`, and one of what was written to `output` ("": a
/// new D88 file), or with `dry_run` would be.
std::string insert_summary(const commands::PlannedEdits& planned, const std::string& directory,
                           Layout layout, const std::string& output, bool dry_run);

}  // namespace talvenrode::wording

#endif  // WORDING_INSERT_WORDS_H
