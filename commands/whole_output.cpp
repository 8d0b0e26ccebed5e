/*
 * Carries a command's one output from its name to its written bytes. The factory functions decide
 * the route: with a sink set, write() feeds it piece by piece, and without one it replaces the
 * file at the path. For a named output prepare() must come before apart_from(), warn_of_links()
 * and write(), which rely on the OutputPath it stores; prepared() takes that path ready made.
 */
#include "commands/whole_output.h"

#include <utility>

#include "platform/path_text.h"

namespace talvenrode::commands {

WholeOutput WholeOutput::named(std::string name, std::string what, ByteSink* standard_output) {
  WholeOutput output;
  // Compared before `name` is moved away. Any other name leaves the sink null, which is how
  // write() knows to replace a file.
  if (name == "-") output.sink_ = standard_output;
  output.name_ = std::move(name);
  output.what_ = std::move(what);
  return output;
}

WholeOutput WholeOutput::prepared(std::string name, std::string what, const OutputPath& output,
                                  ByteSink* standard_output) {
  WholeOutput whole = named(std::move(name), std::move(what), standard_output);
  whole.output_ = output;
  return whole;
}

WholeOutput WholeOutput::to_sink(std::string what, ByteSink& sink, std::string shown) {
  WholeOutput output;
  output.name_ = "-";
  output.shown_ = std::move(shown);
  output.what_ = std::move(what);
  output.sink_ = &sink;
  // Makes prepare() succeed without looking at a path and shown() use the sink's own name.
  output.in_memory_ = true;
  output.output_.standard_output = true;
  return output;
}

WriteProblem WholeOutput::problem(WriteFault fault) const {
  WriteProblem problem{fault, name_, what_};
  problem.output = output_;
  return problem;
}

bool WholeOutput::prepare(Report<WriteProblem>& report) {
  if (in_memory_) return true;
  output_ = prepare_output(std::filesystem::u8path(name_));
  if (output_.ok()) return true;
  // The problem stays recorded in output_ even though a terminal is accepted here.
  if (terminal_allowed_ && output_.problem == OutputProblem::kTerminal) return true;
  report.error(problem(WriteFault::kRefused));
  return false;
}

bool WholeOutput::apart_from(const std::filesystem::path& input, const std::string& what,
                             Report<WriteProblem>& report) const {
  if (!would_replace(output_, input)) return true;
  WriteProblem refused = problem(WriteFault::kReplacesInput);
  // From here `what` names the input at risk, no longer what the output holds.
  refused.what = what;
  report.error(refused);
  return false;
}

std::string WholeOutput::shown() const {
  if (in_memory_) return shown_;
  return output_.standard_output ? "standard output" : shown_path(name_);
}

void WholeOutput::warn_of_links(Report<WriteProblem>& report) const {
  // A count of 1 is the file's own name, so only more than that means others.
  if (output_.links > 1) report.warning(problem(WriteFault::kHardLinks));
}

bool WholeOutput::write(Contents& contents, const std::string& source,
                        Report<WriteProblem>& report) const {
  if (sink_ == nullptr) {
    WriteProblem failed = problem(WriteFault::kCannotReplace);
    // The result is stored in the problem first, which is then reported only if the replacement
    // failed.
    failed.replaced = replace_output(output_, contents);
    if (failed.replaced.ok()) return true;
    report.error(failed);
    return false;
  }
  int error = 0;
  for (std::uint64_t at = 0; at < contents.size();) {
    std::size_t count = 0;
    // Each piece says its own length through `count`, and the next starts where it ended. A null
    // piece is a fault of the source, reported apart from one of the sink.
    const std::uint8_t* bytes = contents.piece(at, count, error);
    if (bytes == nullptr) {
      WriteProblem unread = problem(WriteFault::kCannotReadSource);
      unread.source = source;
      unread.error = error;
      report.error(unread);
      return false;
    }
    if ((error = sink_->write(bytes, count)) != 0) break;
    at += count;
  }
  // Called only when each piece was taken; empty contents skip the loop and come straight here.
  if (error == 0) error = sink_->finish();
  if (error == 0) return true;
  WriteProblem unwritten = problem(WriteFault::kCannotWriteSink);
  unwritten.error = error;
  report.error(unwritten);
  return false;
}

}  // namespace talvenrode::commands
