#ifndef VIEW_STYLE_H
#define VIEW_STYLE_H

/// How the maps draw each owner: one table for the terminal and the SVG picture, in the
/// Okabe-Ito palette, whose colours readers with any common colour blindness tell apart.
/// A mark stands beside every colour, so that the map reads without colour as well.

#include <cstddef>
#include <vector>

#include "disk/disk_map.h"
#include "view/map_model.h"

namespace talvenrode::view {

struct Swatch {
  char mark;
  const char* fill;  // SVG colours, #RRGGBB
  const char* ink;   // of the mark drawn over the fill
  const char* sgr;   // the terminal's Select Graphic Rendition parameters for the cell
  const char* meaning;
  bool outlined = false;  // the SVG draws a dashed edge: there is nothing to fill
  bool bare = false;      // the SVG leaves the mark out: the fill alone is plain enough
};

/// The swatch of every owner but a file, whose swatches come from file_looks.
const Swatch& owner_swatch(Owner owner);

/// The mark beside a damaged sector: its status or deleted-mark byte is not 0.
inline constexpr char kDamageMark = '*';
inline constexpr const char* kDamageColour = "#D55E00";
inline constexpr const char* kDamageSgr = "1;38;5;166";

/// The marks files take, in turn.
inline constexpr char kFileMarks[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kFileMarkCount = sizeof kFileMarks - 1;

/// The swatch of every file of `image`, by slot (empty slots keep a blank mark). Files
/// take marks and colours in turn in the order they lie on the disk, so that a file's
/// neighbours, before and after it and in the rows above and below, look different.
std::vector<Swatch> file_looks(const MapImage& image);

/// The swatch a unit's cell shows.
const Swatch& unit_swatch(const Unit& unit, const std::vector<Swatch>& looks);

}  // namespace talvenrode::view

#endif  // VIEW_STYLE_H
