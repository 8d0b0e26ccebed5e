/*
 * Words the problems that extract meets. extract_words dispatches on the kind of problem: trouble
 * with the input goes to input_words, and trouble with the extraction to extraction_words, which
 * hands failed outputs on to output_words. The fault decides which members of the problem are
 * read, so a new fault needs its own case with the members it fills.
 */
#include "wording/extract_words.h"

#include <cstdint>
#include <variant>

#include "platform/file_kind.h"
#include "platform/path_text.h"
#include "view/numbers.h"
#include "wording/input_words.h"
#include "wording/words.h"

namespace talvenrode::wording {
namespace {

using commands::ExtractFault;
using commands::ExtractionProblem;

/// An output as messages name it: "DIR/000/FILE001A".
std::string shown_output(const ExtractionProblem& problem) {
  return shown_root(problem.root) + shown_path(problem.path);
}

// Keeps refusals apart from failures: where a file is deliberately left alone the message says
// why, and where the system failed it ends with the reason for output.error.
std::string output_words(const ExtractionProblem& problem) {
  const std::string path = shown_output(problem);
  const OutputResult& output = problem.output;
  switch (output.failure) {
    case OutputFailure::kCannotCreateDirectory:
      return "cannot create directory " + path + ": " + reason(output.error);
    case OutputFailure::kIsTheInput:
      return "will not overwrite " + path + ": it is the D88 file being read";
    case OutputFailure::kNotRegular:
      return "will not overwrite " + path + ": it is " + file_kind_name(output.kind) +
             ", not a regular file";
    case OutputFailure::kExists:
      return path + ": it exists already, and is kept as it is";
    case OutputFailure::kDiffers:
      return path + " differs from the disk's; kept (--overwrite replaces it)";
    case OutputFailure::kCannotWrite:
      return "cannot write " + path + ": " + reason(output.error);
    case OutputFailure::kCannotCreate:
    // Shares the closing message, so even a result that names no failure yields a sentence.
    case OutputFailure::kNone:
      break;
  }
  return "cannot create " + path + ": " + reason(output.error);
}

// Some messages name an output, others the D88 file or one of its images, and so each case builds
// its own beginning instead of sharing a prefix.
std::string extraction_words(const ExtractionProblem& problem) {
  const std::uint64_t size = static_cast<std::uint64_t>(problem.read.size);
  switch (problem.fault) {
    case ExtractFault::kNoSuchName:
      return shown_path(problem.path) + ": no used slot of " + problem.shown + " has this name";
    // With --flat, two images with the same disk number would write the same names into one
    // directory, so the message names both images and the number they share.
    case ExtractFault::kFlatClash:
      return "cannot extract " + problem.shown +
             " with --flat: " + image_label(problem.clash.first, problem.first_name.c_str()) +
             " and " + image_label(problem.clash.second, problem.second_name.c_str()) +
             " are both disk " + std::to_string(problem.clash.disk_number) +
             ", whose files have the same names; without --flat each image's files have a "
             "directory of their own";
    case ExtractFault::kNotAGameDisk:
      return problem.shown + ": " + image_label(problem.image, problem.image_name.c_str()) +
             " is not a disk of the game (" + not_a_game_disk_because(problem.check) +
             "); nothing is extracted from it";
    case ExtractFault::kNothingRead:
      return shown_output(problem) + ": nothing of its " + counted(size, "byte", "bytes") +
             " could be read; no file is written";
    // Differs from kNothingRead in that some sectors could be read: the message sets the readable
    // bytes against the full size of the file.
    case ExtractFault::kPartialRead:
      return shown_output(problem) + ": only " +
             grouped(static_cast<std::uint64_t>(problem.read.readable)) + " of " +
             counted(size, "byte", "bytes") + " could be read in whole sectors";
    case ExtractFault::kOutputFailed:
      return output_words(problem);
    // This one sums up a run, so it gives counts of files written and kept, and no path.
    case ExtractFault::kEditsKept:
      return counted(problem.written, "file", "files") + " extracted, " + grouped(problem.kept) +
             " kept where they differ from the disk's";
  }
  return problem.shown;
}

// One overload for each alternative of the problem; std::visit does not compile if an alternative
// has none, which catches a kind added without words.
struct Words {
  std::string operator()(const commands::InputProblem& problem) const {
    return input_words(problem);
  }
  std::string operator()(const ExtractionProblem& problem) const {
    return extraction_words(problem);
  }
};

}  // namespace

std::string extract_words(const commands::ExtractProblem& problem) {
  return std::visit(Words(), problem);
}

}  // namespace talvenrode::wording
