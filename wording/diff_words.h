#ifndef WORDING_DIFF_WORDS_H
#define WORDING_DIFF_WORDS_H

#include <string>

#include "commands/diff.h"
#include "compare/d88_diff.h"

namespace talvenrode::wording {

/// The two D88 files as the lines name them: paths, or "standard input".
struct DiffSides {
  std::string a;
  std::string b;
};

/// What is said of a problem diff met.
std::string diff_problem_words(const commands::DiffProblem& problem);

/// diff's lines: each image that differs, and under it what differs of it.
std::string diff_text(const D88Difference& difference, const DiffSides& sides);

/// diff's JSON document, naming the files `a` and `b` as given.
std::string diff_json(const std::string& a, const std::string& b, const D88Difference& difference);

}  // namespace talvenrode::wording

#endif  // WORDING_DIFF_WORDS_H
