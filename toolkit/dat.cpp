// talvenrode dat <d88file>... -o FILE.dat [--name NAME] [--normalised] [--files]: a Logiqx
// XML DAT of reference dumps.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "commands/dat.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "wording/dat_words.h"

namespace talvenrode::toolkit {
namespace {

struct DatOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::string name;
  bool normalised = false;
  bool files = false;
};

// Runs the command in a fixed order: name the inputs, hold standard output against them, build the
// request, write the DAT, print the report, then choose the exit status.
int run_dat(const DatOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Declared ahead of request, whose output is given this sink's address, so the sink is destroyed
  // after it.
  StandardOutputSink sink(out);
  commands::DatRequest request;
  std::vector<ReadInput> read;
  for (const std::string& input : options.inputs) {
    request.inputs.push_back(commands::Source::named(input));
    read.push_back({request.inputs.back().file(), "the D88 file"});
  }
  // Tested before commands::dat runs, so a clash ends the command before any DAT is made.
  if (!standard_output_apart(read, messages)) return kExitError;
  request.output = commands::WholeOutput::named(options.output, "the DAT", &sink);
  request.name = options.name;
  request.version = TALVENRODE_VERSION;
  request.author = "talvenrode dat";
  request.normalised = options.normalised;
  request.files = options.files;
  const commands::DatResult result = commands::dat(request);
  print_report(result.report, wording::dat_problem_words, messages);
  // A bad request is told apart before written is looked at, so it exits with kExitUsage and not
  // with the general kExitError.
  if (result.bad_request) return kExitUsage;
  if (!result.written) return kExitError;
  // When the DAT itself goes to standard output, the closing summary goes to err, as its text
  // would otherwise end up in the XML.
  messages.print(request.output.to_standard_output() ? err : out,
                 wording::dat_written(result.shown, result.dumps));
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_dat(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("dat", "Write a DAT file of reference dumps, as ROM managers read them");
  // CLI11 keeps references to these fields and fills them at the parse, after this function has
  // returned. The lambda's copy of the shared pointer keeps them alive until the command runs.
  const auto options = std::make_shared<DatOptions>();
  command->add_option("d88file", options->inputs, "The D88 files, or - for standard input")
      ->type_name("d88file")
      ->required();
  command
      ->add_option("-o,--output", options->output,
                   "The DAT file to write, or - for standard output")
      ->type_name("FILE.dat")
      ->required();
  command->add_option("--name", options->name, "The DAT's name (default: the output's, less .dat)")
      ->type_name("NAME");
  command->add_flag("--normalised", options->normalised,
                    "Also each image's normalised identity, as a rom of its own");
  command->add_flag("--files", options->files,
                    "Also an entry for each disk of the game, whose roms are its game files");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_dat(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
