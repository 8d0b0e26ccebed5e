/*
 * Turns a problem met reading a D88 file into one message, chosen by its fault. The pieces that
 * several messages share are built before the switch.
 */
#include "wording/input_words.h"

#include <cstdint>

#include "d88/d88_file.h"
#include "view/numbers.h"
#include "wording/words.h"

namespace talvenrode::wording {

using commands::InputFault;

std::string input_words(const commands::InputProblem& problem) {
  const std::string& name = problem.shown;
  // Begins the messages that deny the file is a D88 file at all; a file that is merely cut short
  // or unreadable is not described that way.
  const std::string not_d88 = name + " is not a D88 file: ";
  const std::string header = counted(d88::kImageHeaderSize, "byte", "bytes");
  switch (problem.fault) {
    case InputFault::kCannotOpen:
      return "cannot open " + name + ": " + reason(problem.error);
    case InputFault::kCannotRead:
      return "cannot read " + name + ": " + reason(problem.error);
    case InputFault::kIsDirectory:
      return not_d88 + "it is a directory";
    case InputFault::kIsTerminal:
      return "cannot read " + name + ": it is a terminal";
    case InputFault::kShorterThanHeader:
      return not_d88 + "it is shorter than one image header (" + header + ")";
    // The recorded size is printed with its sign, since a size below one header may also be
    // negative.
    case InputFault::kFirstImageTooSmall:
      return not_d88 + "its first image records a size of " + grouped_signed(problem.recorded) +
             " bytes, less than one image header (" + header + ")";
    case InputFault::kCutShort:
      return name + ": image " + std::to_string(problem.image) + " is cut short: it records " +
             counted(static_cast<std::uint64_t>(problem.recorded), "byte", "bytes") +
             ", and the file holds " + grouped(static_cast<std::uint64_t>(problem.held)) +
             " from its start";
    case InputFault::kImagesPastLimit:
      return name + " holds more than " + std::to_string(d88::kMaxImages) +
             " images; those past the " + std::to_string(d88::kMaxImages) + "th are not read";
    // `held` depends on the fault: here and for kCutShort it is a number of bytes, while for
    // kNoSuchImage it is the number of images.
    case InputFault::kTooMuchTrailing:
      return "cannot read " + name + " whole: more bytes follow its images than they hold (" +
             counted(static_cast<std::uint64_t>(problem.held), "byte", "bytes") +
             "); save it to a file first";
    case InputFault::kNoSuchImage:
      return name + " has no image " + std::to_string(problem.image) + " (it has " +
             std::to_string(problem.held) + ")";
  }
  // Reached for a fault without a case above, so the message at least names the file.
  return name;
}

}  // namespace talvenrode::wording
