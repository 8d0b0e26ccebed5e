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

/// The swatch of the file of slot `slot`: its mark by the slot's number (slot 0 `A`, slot 1
/// `B`, ..., slot 61 `9`, then again from `A`), its colour by the mark, so that a file
/// keeps its look on every map of its disk and of the disk's edited copies, however files
/// move or are added. Files lie mostly in slot order, so neighbours mostly differ in
/// colour too; where two share one, their marks tell them apart.
Swatch file_look(int slot);

/// The swatch of every file of `image`, by slot (empty slots keep a blank mark).
std::vector<Swatch> file_looks(const MapImage& image);

/// The swatch a unit's cell shows.
const Swatch& unit_swatch(const Unit& unit, const std::vector<Swatch>& looks);

}  // namespace talvenrode::view

#endif  // VIEW_STYLE_H
