#ifndef WORDING_TEXT_WORDS_H
#define WORDING_TEXT_WORDS_H

#include <string>

#include "commands/text.h"

namespace talvenrode::wording {

/// What is said of anything text dump or text insert met.
std::string text_words(const commands::TextProblemOf& problem);

/// What text dump wrote: "wrote out.txt: 12 entries of 3 files".
std::string text_dump_summary(const commands::TextDumpResult& result);

/// A line per entry text insert writes, and one of what was written to the output ("": a
/// new D88 file), or with `dry_run` would be.
std::string text_insert_summary(const commands::TextInsertResult& result, bool dry_run);

}  // namespace talvenrode::wording

#endif  // WORDING_TEXT_WORDS_H
