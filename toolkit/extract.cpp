// talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k] [--overwrite]: writes
// the files of every disk of the game, or only those named, as talvenrode-extract does, and says in
// English what went wrong.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "commands/extract.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/subcommands.h"
#include "wording/extract_words.h"

namespace talvenrode::toolkit {
namespace {

struct ExtractOptions {
  std::string input;
  std::vector<std::string> names;  // of files or their paths; none: every file
  std::string directory;           // empty: the working directory
  bool flat = false;
  bool keep = false;
  bool overwrite = false;
};

/// Says what the extraction meets as it meets it.
class ExtractPrinter : public commands::ExtractEvents {
 public:
  explicit ExtractPrinter(Messages& messages) : messages_(messages) {}

  void noticed(const commands::Notice<commands::ExtractProblem>& notice) override {
    print_notice(notice, wording::extract_words, messages_);
  }
  void file_written(const std::string&, const FileRead&) override {}

 private:
  Messages& messages_;
};

int run_extract(const ExtractOptions& options, std::ostream&, std::ostream& err) {
  Messages messages(err);
  commands::ExtractRequest request;
  request.input = commands::Source::named(options.input);
  request.directory = options.directory;
  request.flat = options.flat;
  request.names = options.names;
  request.existing = options.keep        ? Existing::kKeep
                     : options.overwrite ? Existing::kReplace
                                         : Existing::kKeepIfDifferent;
  // Nothing is printed there; but a command that reads a file never has it as its output.
  if (!standard_output_apart({{request.input.file(), "the D88 file"}}, messages)) return kExitError;
  ExtractPrinter printer(messages);
  const commands::ExtractResult result = commands::extract(request, printer);
  // An edit kept is a file not extracted.
  if (result.report.failed() || !result.kept.empty()) return kExitError;
  return result.incomplete ? kExitIncomplete : kExitOk;
}

}  // namespace

Subcommand add_extract(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("extract", "Write the files of the game's disks, or only those named");
  const auto options = std::make_shared<ExtractOptions>();
  command->add_option("d88file", options->input, "The D88 file, or - for standard input")
      ->required();
  command
      ->add_option("names", options->names,
                   "Only these files: FILE001A (of every disk) or 000/FILE001A (of one image)")
      ->type_name("NAME|PATH");
  command
      ->add_option("-C", options->directory,
                   "Write below DIR (made if absent) instead of the working directory")
      ->type_name("DIR");
  command->add_flag("--flat", options->flat,
                    "Write all files into DIR itself, not into a directory per image");
  CLI::Option* keep =
      command->add_flag("-k,--keep-old-files", options->keep,
                        "Keep every file that exists, with a warning, instead of replacing it");
  command
      ->add_flag("--overwrite", options->overwrite,
                 "Replace a file that exists even where its bytes differ from the disk's")
      ->excludes(keep);
  command->footer(
      "A file that exists already with the very bytes the disk gives is left as it is. One "
      "whose bytes differ, as after an edit, is kept and named, and the extract exits 1, "
      "unless --overwrite is given; with -k every file that exists is kept. Exit status: 0 "
      "all written, 1 not all could be written or an edit was kept, 3 all written but the "
      "disk did not give every byte.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_extract(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
