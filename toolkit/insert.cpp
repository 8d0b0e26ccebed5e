// talvenrode insert <d88file> [-o <out.d88>] [-C DIR] [--flat] [--grow] [--relocate]
// [--reserve TRACKS]... [--add] [-n]: puts the files edited below DIR back into the disks
// of the game, into a new D88 file, and writes nothing at all when any of them breaks a
// rule. The work is commands/insert.h's, the words wording/insert_words.h's.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/insert.h"
#include "toolkit/edit_options.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "wording/insert_words.h"

namespace talvenrode::toolkit {
namespace {

// Derives from EditOptions so that the same object can go to add_edit_directory, plan_edits and
// summary, which know nothing of the fields added here.
struct InsertCommandOptions : EditOptions {
  std::string input;
  std::string output;
  // Taken from the count of -o once the command line is parsed, not from `output` being empty, so
  // an -o with an empty value still counts as given.
  bool output_given = false;
  bool dry_run = false;
};

int run_insert(const InsertCommandOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  StandardOutputSink sink(out);
  commands::InsertRequest request;
  request.input = commands::Source::named(options.input);
  request.edits = edits_below(options);
  if (options.output_given) {
    request.output = commands::WholeOutput::named(options.output, "the D88 file", &sink);
  }
  request.dry_run = options.dry_run;
  bool apart = true;
  request.before_reading = [&] {
    return apart = standard_output_apart({{request.input.file(), "the D88 file"}}, messages);
  };
  const commands::InsertResult result = commands::insert(request);
  print_report(result.report, wording::insert_words, messages);
  if (!apart || result.report.failed()) return kExitError;
  // Standard output holds the D88 file, if it is the output.
  messages.print(options.output_given && options.output == "-" ? err : out,
                 wording::insert_summary(result.planned, options.directory, options.edit.layout,
                                         result.output, options.dry_run));
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_insert(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "insert", "Put files edited after an extract back into a copy of the D88 file");
  const auto options = std::make_shared<InsertCommandOptions>();
  command
      ->add_option("d88file", options->input,
                   "The D88 file the files came from, or - for standard input")
      ->required();
  CLI::Option* output = add_d88_output_option(*command, options->output);
  add_edit_directory(*command, *options);
  add_dry_run_option(*command, options->dry_run);
  command->footer(
      "A DIR that holds none of the files read, but files laid out otherwise (flat, per image, "
      "in another case, one directory down), is refused, saying what to type.");
  command->parse_complete_callback([options, output] {
    check_edit_options(options->edit);
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_insert(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
