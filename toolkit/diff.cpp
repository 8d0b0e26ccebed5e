// talvenrode diff <a.d88> <b.d88> [--json]: what differs between two D88 files, image by
// image, and whether it touches the game's files. Exits as diff(1) does.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/diff.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/subcommands.h"
#include "wording/diff_words.h"

namespace talvenrode::toolkit {
namespace {

using cli::kDiffDiffer;
using cli::kDiffSame;
using cli::kDiffTrouble;

struct DiffOptions {
  std::string a;
  std::string b;
  bool json = false;
};

// Errors go to err and the differences to out. Every failure returns kDiffTrouble, so a caller can
// tell it from files that merely differ.
int run_diff(const DiffOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  const commands::DiffRequest request{commands::Source::named(options.a),
                                      commands::Source::named(options.b)};
  // Both files are held against standard output before either is compared, as the result is
  // printed there.
  if (!standard_output_apart(
          {{request.a.file(), "the D88 file"}, {request.b.file(), "the D88 file"}}, messages)) {
    return kDiffTrouble;
  }
  const commands::DiffResult result = commands::diff(request);
  // Printed before the outcome is tested, so that the problems behind a kTrouble are told as well.
  print_report(result.report, wording::diff_problem_words, messages);
  if (result.outcome == commands::DiffOutcome::kTrouble) return kDiffTrouble;
  // The JSON document gets the two names as they were typed, while the text gets the form that
  // shown() gives them.
  messages.print(out, options.json ? wording::diff_json(options.a, options.b, result.difference)
                                   : wording::diff_text(result.difference,
                                                        {request.a.shown(), request.b.shown()}));
  // Tested after the printing: a failure recorded by then must not pass for "same" or "differ",
  // whatever the comparison found.
  if (messages.failed()) return kDiffTrouble;
  return result.outcome == commands::DiffOutcome::kSame ? kDiffSame : kDiffDiffer;
}

}  // namespace

Subcommand add_diff(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "diff", "Show how two D88 files differ: headers, the game's files, sectors and bytes");
  // Shared with the lambda below, because the parse fills the fields and the command reads them
  // after this function has returned.
  const auto options = std::make_shared<DiffOptions>();
  command->footer(
      "Exit status, as diff(1) gives it: 0 the files are the same, 1 they differ, 2 trouble (a "
      "file that cannot be read or is no D88 file, or a wrong command line).");
  // Bash completion goes by the .d88 ending of this positional's name when it offers D88 files.
  command->add_option("a.d88", options->a, "The first D88 file, or - for standard input")
      ->required();
  command->add_option("b.d88", options->b, "The second D88 file, or - for standard input")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of lines");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_diff(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
