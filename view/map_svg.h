#ifndef VIEW_MAP_SVG_H
#define VIEW_MAP_SVG_H

#include <string>

#include "view/map_model.h"

namespace talvenrode::view {

/// The maps of `document` as one SVG image, written by hand: the disks side by side, a
/// rectangle per 256-byte unit in its owner's colour with its mark, and a <title> on
/// each (track, sector, byte range, and whose its bytes are: a file with its name, size
/// and room), each damaged sector outlined, and under each disk a legend of the colours and
/// of every file's mark. The same document gives the same bytes: no dates, no ids, whole
/// numbers only; the D88 file's name is left out, so that a disk gives the same picture
/// whatever its file is called.
std::string map_svg(const MapDocument& document);

/// `text` (UTF-8) as XML character data or an attribute value: markup characters escaped,
/// and characters XML cannot carry (controls below U+0020 but tab and line feed)
/// replaced by U+FFFD.
std::string xml_escaped(const std::string& text);

}  // namespace talvenrode::view

#endif  // VIEW_MAP_SVG_H
