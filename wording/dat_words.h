#ifndef WORDING_DAT_WORDS_H
#define WORDING_DAT_WORDS_H

#include <cstddef>
#include <string>

#include "commands/dat.h"
#include "commands/dat_files.h"

namespace talvenrode::wording {

/// What is said of a problem met among the files that verify and dat read.
std::string dat_file_words(const commands::DatFileProblem& problem);

/// What is said of a problem dat met.
std::string dat_problem_words(const commands::DatProblem& problem);

/// dat's last line: the DAT written, shown as `output`, and how many dumps it holds.
std::string dat_written(const std::string& output, std::size_t dumps);

}  // namespace talvenrode::wording

#endif  // WORDING_DAT_WORDS_H
