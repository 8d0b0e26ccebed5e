#ifndef COMMANDS_MAP_H
#define COMMANDS_MAP_H

#include <optional>
#include <string>
#include <variant>

#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"
#include "disk/catalogue.h"
#include "view/map_model.h"

namespace talvenrode::commands {

/// Image `image` of `shown`, called `name` (the header's bytes), is no disk of the game
/// (`check` says why), so it has no map: a note where every image is mapped, an error
/// where it is the one asked for.
struct NotMapped {
  std::string shown;
  int image = 0;
  std::string name;
  DiskCheck check = DiskCheck::kCatalogueUnreadable;
};

/// Standard input is named both as the D88 file and as the one it is compared with.
struct StandardInputTwice {};

using MapProblem = std::variant<InputProblem, WriteProblem, NotMapped, StandardInputTwice>;

/// How the maps are given: as text for a terminal or as JSON, which the caller renders
/// from the result (view/map_text.h, view/map_json.h), or as SVG, which the command writes
/// to `svg`.
enum class MapForm { kText, kJson, kSvg };

struct MapRequest {
  Source input;
  int image = -1;  // only this image; every disk of the game when negative
  /// The D88 file before an edit, image by image of the same index: what differs from
  /// its maps is marked. None: nothing is compared.
  std::optional<Source> against;
  MapForm form = MapForm::kText;
  /// Where the SVG goes, with MapForm::kSvg: a path, looked at before anything is read and
  /// never the D88 file, standard output (a terminal too) or memory.
  WholeOutput svg;
};

struct MapResult {
  Report<MapProblem> report;
  /// The maps of the disks of the game asked for, in image order, with what differs from
  /// `against` marked; complete only where the report has no error.
  view::MapDocument document;
  bool svg_written = false;
};

/// The map of every disk of the game of a D88 file, or of the one asked for: whose each
/// byte is, as the disk model gives it, and with `against` what differs from the D88 file
/// before an edit.
MapResult map(const MapRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_MAP_H
