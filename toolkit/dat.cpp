// talvenrode dat <d88file>... -o FILE.dat [--name NAME] [--normalised] [--files]: a Logiqx
// XML DAT of reference dumps.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dat/dat_write.h"
#include "platform/contents.h"
#include "toolkit/d88_input.h"
#include "toolkit/dat_files.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct DatOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::string name;
  bool normalised = false;
  bool files = false;
};

int run_dat(const DatOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  if (!at_most_one_standard_input(options.inputs, messages)) return kExitUsage;
  if (!standard_output_apart(files_read(options.inputs, {}), messages)) return kExitError;
  OutputPath output;
  if (!prepare_whole_output(options.output, "the DAT", output, messages)) return kExitError;
  DatWriteRequest request;
  request.name = options.name.empty()
                     ? (output.standard_output ? std::string("talvenrode")
                                               : fs::u8path(options.output).stem().u8string())
                     : options.name;
  request.version = TALVENRODE_VERSION;
  request.author = "talvenrode dat";
  request.normalised = options.normalised;
  request.files = options.files;
  IdentityRequest wanted;
  wanted.hashes = {true, true};
  wanted.normalised = options.normalised;
  wanted.files = options.files;
  for (const std::string& argument : options.inputs) {
    D88Input input(argument);
    if (!input.open(Reading::kWhole, messages)) return kExitError;
    if (replaces(output, input.file())) {
      messages.error("will not overwrite " + shown_path(options.output) + ": it is the D88 file " +
                     input.shown() + ", which is read");
      return kExitError;
    }
    ReferenceDump dump{dump_name(argument),
                       identify(input.bytes().data(), input.bytes().size(), wanted)};
    if (dump.identity.error != 0) {
      messages.error("cannot read " + input.shown() + ": " + reason(dump.identity.error));
      return kExitError;
    }
    request.dumps.push_back(std::move(dump));
  }
  const std::string text = write_dat(request);
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!write_whole_output(contents, output, options.output, "the DAT", out, messages)) {
    return kExitError;
  }
  const std::size_t count = request.dumps.size();
  messages.print(output.standard_output ? err : out,
                 "wrote " + shown_output(output, options.output) + ": " + std::to_string(count) +
                     (count == 1 ? " dump\n" : " dumps\n"));
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_dat(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("dat", "Write a DAT file of reference dumps, as ROM managers read them");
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
