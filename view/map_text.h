#ifndef VIEW_MAP_TEXT_H
#define VIEW_MAP_TEXT_H

#include <string>

#include "disk/free_space.h"
#include "view/map_model.h"

namespace talvenrode::view {

/// Columns the terminal map never goes past.
inline constexpr int kTerminalColumns = 80;

/// The maps of `document` for a terminal, each line at most 80 columns: per image a row
/// per track, a cell per 256-byte unit showing its owner's mark, a `*` after each damaged
/// sector, and under it a legend of the marks, every file's mark with its place, size and
/// room, and the damaged sectors and overlaps in words. `colour` adds the style table's
/// colours as terminal escapes.
std::string map_text(const MapDocument& document, bool colour);

/// What --relocate finds free on a disk, in words, as list and the maps say it: "free for
/// --relocate: 7,680 bytes, longest run 5,120 at track 6 offset 4,096".
std::string free_space_words(const FreeSpace& free);
/// Its two parts, for a picture that gives them a line each: "free for --relocate: 7,680
/// bytes" and "longest run 5,120 at track 6 offset 4,096" (nothing free: no second).
std::string free_space_head(const FreeSpace& free);
std::string free_space_tail(const FreeSpace& free);

/// How a file differs from the map compared with, in a line of at most 70 columns:
/// "FILE0003 moved from track 0 offset 1,536 to track 6 offset 4,096".
std::string file_note_words(const FileNote& note);

}  // namespace talvenrode::view

#endif  // VIEW_MAP_TEXT_H
