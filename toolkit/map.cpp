// talvenrode map <d88file> [--image N] [--json | --svg FILE] [--against OLD] [--color WHEN]:
// whose each byte of each disk of the game is, as a picture for the terminal, SVG or JSON,
// and what differs from an older D88 file.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/map.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "view/map_json.h"
#include "view/map_text.h"
#include "wording/map_words.h"

namespace talvenrode::toolkit {
namespace {

// Shared by the parser, which fills it, and run_map. svg_given is no option of its own: it is set
// from the count of --svg just before the run.
struct MapOptions {
  std::string input;
  int image = -1;  // every image
  bool json = false;
  bool svg_given = false;
  std::string svg;
  std::string color = "auto";
  std::string against;  // empty: no map to compare with
};

/// An image number as d88info takes one: a whole decimal number of one to six digits.
std::string image_number_problem(std::string& text) {
  // Holds the number within int and shuts out signs: "12" passes, while "", "-1" and "1234567" are
  // refused. So -1 can only be the default.
  const bool digits = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::string() : "not an image number: " + text;
}

// One list serves both the check of --color and the values handed out beside that option in the
// Subcommand, so a new word added here reaches both.
const std::vector<std::string> kWhen = {"auto", "always", "never"};

// The match is exact and heeds case: "auto" gives the empty string, which accepts it, and "Auto"
// gives the error text.
std::string colour_problem(std::string& text) {
  const bool known = std::find(kWhen.begin(), kWhen.end(), text) != kWhen.end();
  return known ? std::string() : "not auto, always or never: " + text;
}

bool wants_colour(const MapOptions& options, const Console& console) {
  if (console.no_color || options.color == "never") return false;
  // Under auto, colour depends on the terminal, so a map piped to a file stays plain.
  return options.color == "always" || console.out_is_terminal;
}

int run_map(const MapOptions& options, std::ostream& out, std::ostream& err,
            const Console& console) {
  Messages messages(err);
  StandardOutputSink sink(out);
  commands::MapRequest request;
  request.input = commands::Source::named(options.input);
  request.image = options.image;
  if (!options.against.empty()) request.against = commands::Source::named(options.against);
  // --svg excludes --json on the command line, so the order of these tests settles nothing there.
  // With neither given, the form is text.
  request.form = options.json        ? commands::MapForm::kJson
                 : options.svg_given ? commands::MapForm::kSvg
                                     : commands::MapForm::kText;
  // The request carries the SVG's destination, and no SVG is printed below. The sink is passed by
  // address, so it must outlive the request; both last until run_map returns.
  if (options.svg_given) request.svg = commands::WholeOutput::named(options.svg, "the SVG", &sink);
  if (!standard_output_apart({{request.input.file(), "the D88 file"}}, messages)) return kExitError;
  const commands::MapResult result = commands::map(request);
  print_report(result.report, wording::map_problem_words, messages);
  if (result.report.failed()) return kExitError;
  const view::MapDocument& document = result.document;
  // These branches follow the order in which request.form was chosen. Keep the two in step, or the
  // document is made for one form and printed as another.
  if (options.json) {
    messages.print(out, view::map_json(document));
  } else if (options.svg_given) {
    // With no image to draw, the text map still goes to standard output, uncoloured. It is held
    // back when the SVG itself goes there, since the two would mix.
    if (document.images.empty() && !request.svg.to_standard_output()) {
      messages.print(out, view::map_text(document, false));
    }
  } else {
    messages.print(out, view::map_text(document, wants_colour(options, console)));
  }
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_map(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "map", "Show whose each byte of each disk of the game is: files, free space, damage");
  const auto options = std::make_shared<MapOptions>();
  command->add_option("d88file", options->input, "The D88 file, or - for standard input")
      ->required();
  command->add_option("--image", options->image, "Map only image N, counted from 0")
      ->type_name("N")
      ->check(CLI::Validator(image_number_problem, ""));
  // Kept in a variable because --svg needs the option itself to exclude it.
  CLI::Option* json =
      command->add_flag("--json", options->json, "Print one JSON document instead of the map");
  CLI::Option* svg =
      command
          ->add_option("--svg", options->svg,
                       "Write the map as an SVG image to FILE (- for standard output) instead")
          ->type_name("FILE")
          ->excludes(json);
  command
      ->add_option("--against", options->against,
                   "Mark the units whose bytes or owner differ from those of OLD (the D88 file "
                   "before an edit), image by image, and name the files that changed, moved or "
                   "were added")
      ->type_name("OLD");
  CLI::Option* color =
      command
          ->add_option(
              "--color", options->color,
              "Colour the map: auto (on a terminal, unless NO_COLOR is set), always, never")
          ->type_name("WHEN")
          ->check(CLI::Validator(colour_problem, ""));
  return {command,
          [options, svg](std::ostream& out, std::ostream& err, const Console& console) {
            // The count is known only after parsing, so it is read here and not when the option is
            // added. It tells whether --svg was given, which the string alone does not say.
            options->svg_given = svg->count() > 0;
            return run_map(*options, out, err, console);
          },
          {{color, kWhen}}};
}

}  // namespace talvenrode::toolkit
