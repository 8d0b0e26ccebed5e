// talvenrode list <d88file> [--json] [--image N]: what each image is, and what extract
// would write of each used slot of a disk of the game.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/list.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/subcommands.h"
#include "wording/input_words.h"
#include "wording/list_words.h"

namespace talvenrode::toolkit {
namespace {

// CLI11 stores the parsed values here and run_list reads them later. The defaults stand for
// whatever the command line leaves out.
struct ListOptions {
  std::string input;
  bool json = false;
  int image = -1;  // every image
};

int run_list(const ListOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  commands::ListRequest request{commands::Source::named(options.input), options.image};
  // Comes before commands::list, so a clash between the input and standard output ends the run
  // before the list is made.
  if (!standard_output_apart({{request.input.file(), "the D88 file"}}, messages)) return kExitError;
  const commands::ListResult result = commands::list(request);
  print_report(result.report, wording::input_words, messages);
  if (result.report.failed()) return kExitError;
  // The report has been printed by now, so the JSON can carry the warnings that messages gathered
  // from it. The table takes none, as they went to standard error.
  messages.print(out, options.json ? wording::list_json(request.input.argument(), result.images,
                                                        messages.warnings())
                                   : wording::list_table(result.images));
  return messages.failed() ? kExitError : kExitOk;
}

/// An image number as d88info takes one: a whole decimal number of one to six digits.
std::string image_number_problem(std::string& text) {
  // Six digits at most keep the value within int: "999999" and "007" pass, "1234567" does not. A
  // sign is no digit, so "-1", which stands for every image, can't be typed.
  const bool digits = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::string() : "not an image number: " + text;
}

}  // namespace

Subcommand add_list(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("list", "Show the images of a D88 file and the game's files on each");
  // CLI11 keeps references into this object and fills them after add_list has returned. The run
  // lambda holds a share too, so the values live until they are read.
  const auto options = std::make_shared<ListOptions>();
  command->add_option("d88file", options->input, "The D88 file, or - for standard input")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of a table");
  // The check sees the text before it becomes an int. An empty result accepts it, and other text
  // is the error shown.
  command->add_option("--image", options->image, "List only image N, counted from 0")
      ->type_name("N")
      ->check(CLI::Validator(image_number_problem, ""));
  command->footer(
      "room is a file's size rounded up to whole 256-byte units, what insert may write where it "
      "lies; --grow (grow_room in --json) the largest size insert --grow finds room for there, "
      "which another rule may still refuse. Both are measured where the catalogue entry puts "
      "the file, also for one that is partly or not at all readable.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_list(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
