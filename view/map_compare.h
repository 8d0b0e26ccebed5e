#ifndef VIEW_MAP_COMPARE_H
#define VIEW_MAP_COMPARE_H

/// A map against an older one (map NEW --against OLD): which 256-byte units of a disk
/// hold other bytes or have another owner than the same units of the image of the same
/// index of OLD, and which files changed, moved, were added or removed, so that a map
/// before and after an insert can be laid side by side and what moved is seen.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/catalogue.h"
#include "view/map_model.h"

namespace d88 {
class D88File;
}

namespace talvenrode {
class GameDisk;
}

namespace talvenrode::view {

/// The bytes of every unit of the disk `image` maps, as a read of the game's data gives
/// them, into `image.unit_bytes` and `image.unit_present`. Returns 0, or the reason a read
/// of the D88 file failed.
int read_unit_bytes(const GameDisk& disk, d88::D88File& d88, MapImage& image);

/// Marks in `now` what differs from `before` (null: OLD has no disk of the game of that
/// index, and everything differs). Both have their unit bytes read.
void compare_images(MapImage& now, const MapImage* before);

}  // namespace talvenrode::view

#endif  // VIEW_MAP_COMPARE_H
