/*
 * Puts into words why an output is refused, which step of writing it failed, and what a successful
 * write leaves behind in other hard links. write_words chooses by fault and hands refusals to
 * output_refused, failed replacements to replace_failure and link counts to links_warning. After
 * each switch stands a general "cannot write" sentence, so a value without words of its own still
 * yields a message.
 */
#include "wording/output_words.h"

#include <cstdint>

#include "platform/file_kind.h"
#include "platform/path_text.h"
#include "view/numbers.h"
#include "wording/words.h"

namespace talvenrode::wording {
namespace {

using commands::WriteFault;

/// The file written: where the links lead, or the path as given.
std::string written_name(const OutputPath& output, const std::string& name) {
  // shown_path is applied here to either choice, so callers pass the path as given and not one
  // already prepared for showing.
  return shown_path(output.through_link ? output.target.u8string() : name);
}

// `output` is already fit to show. Failures to create the temporary file or set its mode speak of
// that file, a failed rename speaks of the output itself, and write, flush and close share the
// last sentence.
std::string replace_failure(const ReplaceResult& result, const std::string& output) {
  switch (result.failed) {
    case ReplaceStep::kCreate:
      return "cannot create a temporary file beside " + output + ": " + reason(result.error);
    case ReplaceStep::kKeep:
      return "cannot give a temporary file beside " + output + " the mode of " + output + ": " +
             reason(result.error);
    case ReplaceStep::kRename:
      return "cannot replace " + output + ": " + reason(result.error);
    case ReplaceStep::kWrite:
    case ReplaceStep::kFlush:
    case ReplaceStep::kClose:
    case ReplaceStep::kNone:
      break;
  }
  return "cannot write " + output + ": " + reason(result.error);
}

std::string links_warning(const OutputPath& output, const std::string& name) {
  // The count includes the name being written, so 3 links give 2 others, "which keep", and 2 links
  // give 1, "which keeps". It must be at least 1, since 0 would wrap round to a huge number.
  const std::uint64_t others = output.links - 1;
  const std::string file = written_name(output, name);
  return file + " has " + counted(others, "more hard link", "more hard links") +
         (others == 1 ? ", which keeps" : ", which keep") + " the old file; only " + file +
         " gets the new one";
}

}  // namespace

std::string output_refused(const OutputPath& output, const std::string& name_given,
                           const std::string& what) {
  const std::string name = shown_path(name_given);
  const std::string target = shown_path(output.target.u8string());
  switch (output.problem) {
    case OutputProblem::kEmptyName:
      return "will not write \"\": it is an empty name";
    case OutputProblem::kDirectoryName:
      return "will not write " + name + ": a name ending in a separator names a directory";
    case OutputProblem::kNotRegular:
      // Through a link, the sentence names both the path given and the target, so the user can see
      // which file is of the wrong kind.
      return "will not overwrite " + name + ": " +
             (output.through_link ? "it leads to " + target + ", which" : std::string("it")) +
             " is " + file_kind_name(output.kind) + ", not a regular file";
    case OutputProblem::kTerminal:
      return "will not write " + what + " to standard output: it is a terminal";
    // Names the target and not the path given, unlike the cases around it.
    case OutputProblem::kCannotFollow:
      return "cannot follow the link " + target + ": " + reason(output.error);
    case OutputProblem::kCannotCreate:
      return "cannot create " +
             (output.through_link ? target + " (where " + name + " leads)" : name) + ": " +
             reason(output.error);
    case OutputProblem::kNone:
      break;
  }
  return "cannot write " + name;
}

std::string standard_output_refused(const std::string& what) {
  return "will not overwrite standard output: it is " + what + " being read";
}

std::string write_words(const commands::WriteProblem& problem) {
  switch (problem.fault) {
    case WriteFault::kRefused:
      // The name goes in as given, because output_refused calls shown_path on it.
      return output_refused(problem.output, problem.name, problem.what);
    case WriteFault::kReplacesInput:
      return "will not overwrite " + shown_path(problem.name) + ": it is " + problem.what +
             " being read";
    case WriteFault::kCannotReadSource:
      return "cannot read " + problem.source + ": " + reason(problem.error);
    case WriteFault::kCannotWriteSink:
      return "cannot write standard output: " + reason(problem.error);
    case WriteFault::kCannotReplace:
      // written_name gives the target when a link was followed, as that is the file being
      // replaced.
      return replace_failure(problem.replaced, written_name(problem.output, problem.name));
    case WriteFault::kHardLinks:
      return links_warning(problem.output, problem.name);
    case WriteFault::kNothingWritten:
      return problem.name.empty() ? std::string("nothing written")
                                  : "nothing written to " + problem.name;
  }
  return "cannot write " + shown_path(problem.name);
}

}  // namespace talvenrode::wording
