/*
 * Compares standard output with each file in turn and stops at the first that is the same, naming
 * it in the error by its `what`.
 */
#include "toolkit/standard_output_check.h"

#include "platform/file_identity.h"
#include "wording/output_words.h"

namespace talvenrode::toolkit {

bool standard_output_apart(const std::vector<ReadInput>& files, Messages& messages) {
  for (const ReadInput& read : files) {
    if (standard_output_is(read.file)) {
      messages.error(wording::standard_output_refused(read.what));
      return false;
    }
  }
  return true;
}

}  // namespace talvenrode::toolkit
