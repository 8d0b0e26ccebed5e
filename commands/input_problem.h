#ifndef COMMANDS_INPUT_PROBLEM_H
#define COMMANDS_INPUT_PROBLEM_H

#include <cstdint>
#include <string>
#include <utility>

namespace talvenrode::commands {

/// What reading a file that a command reads can meet.
enum class InputFault {
  kCannotOpen,          // `error`
  kCannotRead,          // `error`
  kIsDirectory,         // not a D88 file: a directory
  kIsTerminal,          // standard input or the path is a terminal, which is never waited on
  kShorterThanHeader,   // not a D88 file: no whole image header
  kFirstImageTooSmall,  // not a D88 file: its first image records `recorded` bytes
  kCutShort,            // warning: image `image` records `recorded`, the file holds `held`
  kImagesPastLimit,     // warning: images past the reader's last are not read
  kTooMuchTrailing,     // a stream with more bytes after its images than the `held` they hold
  kNoSuchImage,         // the image `image` asked for is not there: it has `held` images
};

/// One thing met reading `shown` (as messages name it), with its figures.
struct InputProblem {
  InputFault fault;
  std::string shown;
  int error = 0;  // errno-style
  int image = 0;
  std::int64_t recorded = 0;
  std::int64_t held = 0;
};

/// `shown` could not be read, for the errno-style `error`.
inline InputProblem unreadable(std::string shown, int error) {
  InputProblem problem{InputFault::kCannotRead, std::move(shown)};
  problem.error = error;
  return problem;
}

/// `shown` has no image `image`; it has `count`.
inline InputProblem no_such_image(std::string shown, int image, int count) {
  InputProblem problem{InputFault::kNoSuchImage, std::move(shown)};
  problem.image = image;
  problem.held = count;
  return problem;
}

}  // namespace talvenrode::commands

#endif  // COMMANDS_INPUT_PROBLEM_H
