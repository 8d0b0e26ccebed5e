#ifndef TOOLKIT_STANDARD_OUTPUT_CHECK_H
#define TOOLKIT_STANDARD_OUTPUT_CHECK_H

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/messages.h"

namespace talvenrode::toolkit {

/// A file that a command reads, and what the refusal of standard output on it calls it:
/// "the D88 file", "the patch".
struct ReadInput {
  std::filesystem::path file;  // empty: none, as for a pipe or bytes in memory
  std::string what;
};

/// Refuses standard output that is one of `files`, before any of them is read: whatever
/// the command printed would be written over what it reads, and writing standard output is
/// never atomic, so not even a D88 file written whole may go there. Only a regular file (or
/// a block device) can be one; a terminal, pipe or /dev/null never is. False, having said
/// why, when it is refused.
bool standard_output_apart(const std::vector<ReadInput>& files, Messages& messages);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_STANDARD_OUTPUT_CHECK_H
