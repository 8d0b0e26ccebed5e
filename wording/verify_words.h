#ifndef WORDING_VERIFY_WORDS_H
#define WORDING_VERIFY_WORDS_H

#include <string>

#include "commands/verify.h"

namespace talvenrode::wording {

/// What is said of a problem verify met.
std::string verify_problem_words(const commands::VerifyProblem& problem);

/// verify's lines of one D88 file checked against `dats`.
std::string verify_text(const commands::CheckedDump& dump, const commands::DatFiles& dats);

/// verify's JSON document of the D88 files of `result` that were checked, in their order.
std::string verify_json(const commands::VerifyResult& result);

}  // namespace talvenrode::wording

#endif  // WORDING_VERIFY_WORDS_H
