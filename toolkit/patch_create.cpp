// talvenrode patch create <original.d88> <modified.d88> -o <patch.bps>, or
// patch create <original.d88> -C DIR [the edit options of insert] -o <patch.bps>: a BPS
// patch from one D88 file to another, or to what insert would write. The work is
// commands/patch_create.h's, the words wording/patch_create_words.h's.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "commands/patch_create.h"
#include "toolkit/edit_options.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "wording/patch_create_words.h"

namespace talvenrode::toolkit {
namespace {

struct CreateOptions : EditOptions {
  std::string original;
  std::string modified;  // empty: the files below DIR, as insert would put them back
  std::string output;
};

int run_create(const CreateOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  StandardOutputSink sink(out);
  commands::PatchCreateRequest request;
  request.original = commands::Source::named(options.original);
  std::vector<ReadInput> read{{request.original.file(), "the D88 file"}};
  if (!options.modified.empty()) {
    request.modified = commands::Source::named(options.modified);
    read.push_back({request.modified->file(), "the D88 file"});
  } else {
    request.edits = edits_below(options);
  }
  request.output = commands::WholeOutput::named(options.output, "the patch", &sink);
  bool apart = true;
  request.before_reading = [&] { return apart = standard_output_apart(read, messages); };
  const commands::PatchCreateResult result = commands::patch_create(request);
  print_report(result.report, wording::patch_create_words, messages);
  if (!apart || result.report.failed()) return kExitError;
  // Standard output holds the patch, if it is the output.
  messages.print(options.output == "-" ? err : out,
                 wording::patch_create_summary(result, options.directory, options.edit.layout));
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_patch_create(CLI::App& patch) {
  CLI::App* command = patch.add_subcommand(
      "create", "Make a BPS patch from one D88 file to another, or to what insert would write");
  const auto options = std::make_shared<CreateOptions>();
  command->add_option("original.d88", options->original, "The D88 file the patch starts from")
      ->required();
  CLI::Option* modified = command->add_option("modified.d88", options->modified,
                                              "The D88 file the patch makes; or else give -C DIR");
  command
      ->add_option("-o,--output", options->output,
                   "Write the patch to OUT: a regular file is replaced whole and keeps its mode, a "
                   "link is followed to its file, a directory, FIFO or device is refused, and - "
                   "is standard output")
      ->type_name("OUT")
      ->required();
  const std::size_t before = command->get_options().size();
  CLI::Option* directory = add_edit_directory(*command, *options);
  // How the files go back means something only where there are files to go back.
  const std::vector<CLI::Option*> added = command->get_options();
  for (std::size_t i = before; i < added.size(); ++i) {
    if (added[i] != directory) added[i]->needs(directory);
  }
  command->footer(
      "With -C, the patch makes what talvenrode insert with the same options would write, and "
      "refuses what it refuses.");
  command->parse_complete_callback([options, modified, directory] {
    check_edit_options(options->edit);
    if (modified->count() > 0 && directory->count() > 0) {
      throw CLI::RequiredError("give either modified.d88 or -C DIR, not both",
                               CLI::ExitCodes::RequiredError);
    }
    if (modified->count() == 0 && directory->count() == 0) {
      throw CLI::RequiredError("modified.d88 or -C DIR is required", CLI::ExitCodes::RequiredError);
    }
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_create(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
