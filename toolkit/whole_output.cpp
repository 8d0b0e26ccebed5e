/*
 * Checks, describes and writes an output that a command produces in one piece. A path is first
 * prepared into an OutputPath, which the other functions then consult for the name to show, for
 * whether a file that is read would be replaced, and for hard links to warn of. The write takes
 * that same OutputPath, so it must have been prepared successfully beforehand. Problems become
 * words in Messages, and callers learn only true or false.
 */
#include "toolkit/whole_output.h"

#include "platform/file_identity.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_sink.h"
#include "wording/output_words.h"

namespace talvenrode::toolkit {

using commands::WriteFault;
using commands::WriteProblem;

bool prepare_whole_output(const std::string& name, const std::string& what, OutputPath& output,
                          Messages& messages) {
  // Assigned before the test, so on failure `output` still holds what the refusal is worded from.
  output = prepare_output(std::filesystem::u8path(name));
  if (output.ok()) return true;
  messages.error(output_refused(output, name, what));
  return false;
}

std::string shown_output(const OutputPath& output, const std::string& name) {
  return output.standard_output ? "standard output" : shown_path(name);
}

bool replaces(const OutputPath& output, const std::filesystem::path& file) {
  return would_replace(output, file);
}

bool standard_output_apart(const std::vector<ReadInput>& files, Messages& messages) {
  for (const ReadInput& read : files) {
    // The first match ends the search, so one refusal is printed even if several files are the
    // same as standard output.
    if (standard_output_is(read.file)) {
      messages.error(standard_output_refused(read.what));
      return false;
    }
  }
  return true;
}

void warn_of_links(const OutputPath& output, const std::string& name, Messages& messages) {
  // One link is the name being written itself; from two on, another name exists that will keep the
  // old contents.
  if (output.links <= 1) return;
  WriteProblem problem{WriteFault::kHardLinks, name};
  problem.output = output;
  messages.warning(wording::write_words(problem));
}

bool write_whole_output(Contents& contents, const OutputPath& output, const std::string& name,
                        const std::string& source, std::ostream& out, Messages& messages) {
  StandardOutputSink sink(out);
  const commands::WholeOutput whole = commands::WholeOutput::prepared(name, "", output, &sink);
  commands::Report<WriteProblem> report;
  const bool written = whole.write(contents, source, report);
  // Printed whatever the outcome, so problems noted during a write that succeeded are shown as
  // well.
  print_report(report, wording::write_words, messages);
  return written;
}

}  // namespace talvenrode::toolkit
