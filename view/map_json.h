#ifndef VIEW_MAP_JSON_H
#define VIEW_MAP_JSON_H

#include <nlohmann/json.hpp>
#include <string>

#include "disk/free_space.h"
#include "view/map_model.h"

namespace talvenrode::view {

/// The maps of `document` as one JSON document, indented by two spaces:
///
///   {"file": "game.d88",
///    "images": [{"index": 0, "name": "TALVENRODE 1", "name_hex": "...", "disk_number": 1,
///                "files": [{"slot": 0, "name": "FILE0000", "track": 0, "offset": 0,
///                           "size": 330, "room": 512, "grow_room": 512}],
///                "free": {"bytes": 7680, "longest_run": {...}},
///                "tracks": [{"track": 0, "sectors": [{"sector": 1, "found": true,
///                    "length": 1024, "status": 0, "deleted": 0,
///                    "runs": [{"offset": 0, "length": 330, "owner": "file",
///                              "slot": 0, "name": "FILE0000"}, ...]}]}]}]}
///
/// A sector's runs are its tiles: they cover its 1,024 bytes in order. An overlap names
/// its `owners` (the catalogue as "catalogue"); a sector that is not found has only
/// `found` and its missing run.
std::string map_json(const MapDocument& document);

/// What --relocate finds free, as list and map give it in JSON: {"bytes": 7680,
/// "longest_run": {"bytes": 5120, "track": 6, "offset": 4096}}, the run null when none is.
nlohmann::ordered_json free_space_json(const FreeSpace& free);

}  // namespace talvenrode::view

#endif  // VIEW_MAP_JSON_H
