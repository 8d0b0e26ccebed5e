// talvenrode map <d88file> [--image N] [--json | --svg FILE] [--against OLD] [--color WHEN]:
// whose each byte of each disk of the game is, as a picture for the terminal, SVG or JSON,
// and what differs from an older D88 file.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_file.h"
#include "disk/disk_map.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "platform/output_path.h"
#include "text/shift_jis.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"
#include "view/map_compare.h"
#include "view/map_json.h"
#include "view/map_model.h"
#include "view/map_svg.h"
#include "view/map_text.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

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
  const bool digits = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::string() : "not an image number: " + text;
}

const std::vector<std::string> kWhen = {"auto", "always", "never"};

std::string colour_problem(std::string& text) {
  const bool known = std::find(kWhen.begin(), kWhen.end(), text) != kWhen.end();
  return known ? std::string() : "not auto, always or never: " + text;
}

bool wants_colour(const MapOptions& options, const Console& console) {
  if (console.no_color || options.color == "never") return false;
  return options.color == "always" || console.out_is_terminal;
}

/// Where the SVG goes, refused if it cannot be written there, or if it would take the
/// place of the D88 file. False, having said why, if it is refused.
bool prepare_svg(const MapOptions& options, const D88Input& input, OutputPath& output,
                 Messages& messages) {
  output = prepare_output(fs::u8path(options.svg));
  if (!output.ok() && output.problem != OutputProblem::kTerminal) {
    messages.error(output_refused(output, options.svg, "the SVG"));
    return false;
  }
  if (replaces(output, input.file())) {
    messages.error("will not overwrite " + shown_path(options.svg) +
                   ": it is the D88 file being read");
    return false;
  }
  return true;
}

bool write_svg(const std::string& svg, const OutputPath& output, const MapOptions& options,
               std::ostream& out, Messages& messages) {
  // The same bytes to standard output as to a file: LF line ends on Windows too.
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  return write_whole_output(contents, output, options.svg, "the SVG", out, messages);
}

/// The maps of the images asked for; false, having said why, when the D88 file could not
/// be read or the image asked for is no disk of the game.
bool read_maps(const MapOptions& options, const D88Input& input, d88::D88File& d88,
               view::MapDocument& document, Messages& messages, bool quiet = false,
               bool with_bytes = false) {
  const ImageBounds bounds(d88);
  // Each disk's map gives the others' catalogues where its sectors hold them.
  std::vector<CatalogueBytes> catalogues;
  if (const int error = find_catalogues(d88, catalogues); error != 0) {
    messages.error("cannot read " + input.shown() + ": " + reason(error));
    return false;
  }
  GameDisk disk;
  const int first = options.image < 0 ? 0 : options.image;
  const int last = options.image < 0 ? d88.image_count() - 1 : options.image;
  for (int i = first; i <= last; ++i) {
    ImageInfo image;
    int error = read_image(d88, i, image);
    if (error == 0 && !image.is_game_disk()) {
      const std::string text = input.shown() + ": " + image_label(i, image.name.c_str()) +
                               " is not a disk of the game (" +
                               not_a_game_disk_because(image.check) + "); it has no map";
      if (options.image >= 0 && !quiet) {
        messages.error(text);
        return false;
      }
      if (!quiet) messages.note(text);
      continue;
    }
    if (error == 0) error = disk.build(d88, image, bounds);
    if (error == 0) {
      const DiskMap map(disk, d88, catalogues);
      error = map.error();
      if (error == 0) {
        document.images.push_back(
            view::map_image(image, disk, map, text::utf8_from_shift_jis(image.name)));
        if (with_bytes) error = view::read_unit_bytes(disk, d88, document.images.back());
      }
    }
    if (error != 0) {
      messages.error("cannot read " + input.shown() + ": " + reason(error));
      return false;
    }
  }
  return true;
}

/// Marks in `document` what differs from the maps of `options.against`, image by image
/// of the same index; false, having said why, when that D88 file could not be read.
bool compare_with(const MapOptions& options, const D88Input& input, view::MapDocument& document,
                  Messages& messages) {
  D88Input old(options.against);
  if (old.is_standard_input() && input.is_standard_input()) {
    messages.error("standard input cannot be both the D88 file and the one it is compared with");
    return false;
  }
  if (!old.open(Reading::kAsNeeded, messages)) return false;
  view::MapDocument before;
  MapOptions all = options;
  all.image = -1;  // an image of NEW may be compared with one OLD lacks
  if (!read_maps(all, old, old.d88(), before, messages, true, true)) return false;
  document.against_file = old.argument();
  document.against_shown = old.shown();
  for (view::MapImage& image : document.images) {
    const auto same =
        std::find_if(before.images.begin(), before.images.end(),
                     [&image](const view::MapImage& b) { return b.index == image.index; });
    view::compare_images(image, same != before.images.end() ? &*same : nullptr);
  }
  return true;
}

int run_map(const MapOptions& options, std::ostream& out, std::ostream& err,
            const Console& console) {
  Messages messages(err);
  D88Input input(options.input);
  // Before any other work: a path that cannot be written needs no map.
  OutputPath svg;
  if (options.svg_given && !prepare_svg(options, input, svg, messages)) return kExitError;
  if (!standard_output_apart({{input.file(), "the D88 file"}}, messages)) return kExitError;
  if (!input.open(Reading::kAsNeeded, messages)) return kExitError;
  d88::D88File& d88 = input.d88();
  if (options.image >= d88.image_count()) {
    messages.error(input.shown() + " has no image " + std::to_string(options.image) + " (it has " +
                   std::to_string(d88.image_count()) + ")");
    return kExitError;
  }
  view::MapDocument document;
  document.file = input.argument();
  document.shown = input.shown();
  const bool against = !options.against.empty();
  if (!read_maps(options, input, d88, document, messages, false, against)) return kExitError;
  if (against && !compare_with(options, input, document, messages)) return kExitError;

  if (options.json) {
    messages.print(out, view::map_json(document));
  } else if (options.svg_given) {
    if (!write_svg(view::map_svg(document), svg, options, out, messages)) return kExitError;
    if (document.images.empty() && !svg.standard_output) {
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
            options->svg_given = svg->count() > 0;
            return run_map(*options, out, err, console);
          },
          {{color, kWhen}}};
}

}  // namespace talvenrode::toolkit
