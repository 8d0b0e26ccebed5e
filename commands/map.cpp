#include "commands/map.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "commands/d88_input.h"
#include "d88/d88_file.h"
#include "disk/disk_map.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "platform/contents.h"
#include "text/shift_jis.h"
#include "view/map_compare.h"
#include "view/map_svg.h"

namespace talvenrode::commands {
namespace {

InputProblem read_failure(const D88Input& input, int error) {
  return unreadable(input.shown(), error);
}

/// Which images are mapped and what is said of those that are no disk of the game.
struct Mapping {
  int only = -1;            // only this image, whose having no map is an error
  bool quiet = false;       // say nothing of images that have no map
  bool with_bytes = false;  // read each unit's bytes too, to be compared
};

/// Adds the maps of the images `mapping` asks for to `document`; false, having said why,
/// when the D88 file could not be read or the image asked for is no disk of the game.
bool read_maps(D88Input& input, const Mapping& mapping, view::MapDocument& document,
               Report<MapProblem>& report) {
  d88::D88File& d88 = input.d88();
  const ImageBounds bounds(d88);
  // Each disk's map gives the others' catalogues where its sectors hold them.
  std::vector<CatalogueBytes> catalogues;
  if (const int error = find_catalogues(d88, catalogues); error != 0) {
    report.error(read_failure(input, error));
    return false;
  }
  GameDisk disk;
  const int first = mapping.only < 0 ? 0 : mapping.only;
  const int last = mapping.only < 0 ? d88.image_count() - 1 : mapping.only;
  for (int i = first; i <= last; ++i) {
    ImageInfo image;
    int error = read_image(d88, i, image);
    if (error == 0 && !image.is_game_disk()) {
      const NotMapped none{input.shown(), i, image.name, image.check};
      if (mapping.only >= 0) {
        report.error(none);
        return false;
      }
      if (!mapping.quiet) report.note(none);
      continue;
    }
    if (error == 0) error = disk.build(d88, image, bounds);
    if (error == 0) {
      const DiskMap map(disk, d88, catalogues);
      error = map.error();
      if (error == 0) {
        document.images.push_back(
            view::map_image(image, disk, map, text::utf8_from_shift_jis(image.name)));
        if (mapping.with_bytes) error = view::read_unit_bytes(disk, d88, document.images.back());
      }
    }
    if (error != 0) {
      report.error(read_failure(input, error));
      return false;
    }
  }
  return true;
}

/// Marks in `document` what differs from the maps of `against`, image by image of the
/// same index; false, having said why, when that D88 file could not be read.
bool compare_with(const Source& against, const D88Input& input, view::MapDocument& document,
                  Report<MapProblem>& report) {
  D88Input old(against);
  if (old.is_standard_input() && input.is_standard_input()) {
    report.error(StandardInputTwice{});
    return false;
  }
  const bool opened = old.open(Reading::kAsNeeded, report);
  if (!opened) return false;
  view::MapDocument before;
  // Every image of OLD, unremarked: an image of NEW may be compared with one OLD lacks.
  if (!read_maps(old, Mapping{-1, true, true}, before, report)) return false;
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

/// Looks at where the SVG goes before any other work, as a path that cannot be written
/// needs no map; false, having said why, when it cannot go there.
bool looked_at(WholeOutput& svg, const D88Input& input, Report<MapProblem>& report) {
  svg.allow_terminal();
  return svg.prepare(report) && svg.apart_from(input.file(), "the D88 file", report);
}

bool write_svg(const WholeOutput& svg, const view::MapDocument& document,
               Report<MapProblem>& report) {
  const std::string picture = view::map_svg(document);
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size());
  return svg.write(contents, "the SVG", report);
}

}  // namespace

MapResult map(const MapRequest& request) {
  MapResult result;
  D88Input input(request.input);
  WholeOutput svg = request.svg;
  const bool to_svg = request.form == MapForm::kSvg;
  if (to_svg && !looked_at(svg, input, result.report)) return result;
  const bool opened = input.open(Reading::kAsNeeded, result.report);
  if (!opened) return result;
  d88::D88File& d88 = input.d88();
  if (request.image >= d88.image_count()) {
    result.report.error(no_such_image(input.shown(), request.image, d88.image_count()));
    return result;
  }
  view::MapDocument& document = result.document;
  document.file = input.argument();
  document.shown = input.shown();
  const bool against = request.against.has_value();
  if (!read_maps(input, Mapping{request.image, false, against}, document, result.report)) {
    return result;
  }
  if (against && !compare_with(*request.against, input, document, result.report)) return result;
  if (to_svg) result.svg_written = write_svg(svg, document, result.report);
  return result;
}

}  // namespace talvenrode::commands
