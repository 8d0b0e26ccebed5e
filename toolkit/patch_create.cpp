// talvenrode patch create <original.d88> <modified.d88> -o <patch.bps>, or
// patch create <original.d88> -C DIR [the edit options of insert] -o <patch.bps>: a BPS
// patch from one D88 file to another, or to what insert would write.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_file.h"
#include "game_patch/game_patch.h"
#include "insert/insert_plan.h"
#include "patch/bps_encode.h"
#include "platform/output_path.h"
#include "toolkit/d88_input.h"
#include "toolkit/edit_options.h"
#include "toolkit/insert_edits.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"
#include "wording/patch_words.h"

namespace talvenrode::toolkit {
namespace {

using wording::change_lines;

struct CreateOptions : EditOptions {
  std::string original;
  std::string modified;  // empty: the files below DIR, as insert would put them back
  std::string output;
};

int run_create(const CreateOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Before any other work: a path that cannot be written needs no patch.
  OutputPath output;
  if (!prepare_whole_output(options.output, "the patch", output, messages)) return kExitError;
  D88Input original(options.original);
  std::unique_ptr<D88Input> modified;
  if (!options.modified.empty()) modified = std::make_unique<D88Input>(options.modified);
  if (modified && original.is_standard_input() && modified->is_standard_input()) {
    messages.error("cannot read standard input for both D88 files; name one of them by its path");
    return kExitError;
  }
  std::vector<ReadInput> read;
  for (const D88Input* input : {&original, modified.get()}) {
    if (input != nullptr && replaces(output, input->file())) {
      messages.error("will not overwrite " + shown_path(options.output) +
                     ": it is the D88 file being read");
      return kExitError;
    }
    if (input != nullptr) read.push_back({input->file(), "the D88 file"});
  }
  if (!standard_output_apart(read, messages)) return kExitError;
  const std::string shown = shown_output(output, options.output);

  if (!original.open(Reading::kWhole, messages)) return kExitError;
  std::vector<std::uint8_t>& source = original.bytes();
  std::vector<std::uint8_t> target;
  std::string lines;
  if (!modified) {
    target = source;  // the plan changes it in place into the new D88 file
    d88::D88File d88;
    d88.open_memory(target.data(), target.size());
    InsertPlan plan;
    if (!plan_edits(d88, target, options, original.shown(), shown, messages, plan)) {
      return kExitError;
    }
    lines = summary(plan, options, shown, false);
  } else if (!modified->open(Reading::kWhole, messages)) {
    return kExitError;
  } else {
    target = std::move(modified->bytes());
    modified.reset();
  }

  MadePatch made;
  const int error =
      make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  if (error == EFBIG) {
    messages.error("cannot make a patch of " + original.shown() + ": the encoder takes files of " +
                   "at most " + counted(bps::kMaxEncodeSize, "byte", "bytes"));
  } else if (error != 0) {
    messages.error("cannot read " + original.shown() + ": " + reason(error));
  }
  if (error != 0) {
    messages.error("nothing written to " + shown);
    return kExitError;
  }
  // The patch is all that is written: the D88 files' memory goes back first.
  std::vector<std::uint8_t>().swap(source);
  std::vector<std::uint8_t>().swap(target);
  if (!options.modified.empty()) {
    lines = change_lines(made.manifest) + "wrote " + shown + ": " +
            counted(made.manifest.files.size(), "file", "files") + " changed, " +
            grouped(static_cast<std::uint64_t>(made.unchanged)) + " unchanged\n";
  }
  warn_of_links(output, options.output, messages);
  BytesContents contents(made.patch.data(), made.patch.size());
  if (!write_whole_output(contents, output, options.output, original.shown(), out, messages)) {
    return kExitError;
  }
  // Standard output holds the patch, if it is the output.
  messages.print(output.standard_output ? err : out, lines);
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
