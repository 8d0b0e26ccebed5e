#ifndef WORDING_IMAGE_JSON_H
#define WORDING_IMAGE_JSON_H

#include <nlohmann/json.hpp>

#include "disk/catalogue.h"
#include "disk/image_info.h"

namespace talvenrode::wording {

/// The documents that show an image's header, each with its own fields in its own order.
/// Users and patches read them: neither changes.
enum class HeaderJson {
  kList,      // index, offset, size, media, name, name_hex, game_disk
  kDiff,      // name, name_hex, write_protect, media, size, game_disk
  kManifest,  // index, offset, size, media, write_protect, name_hex, game_disk
};

/// The word a document gives for why an image is no disk of the game.
const char* why_key(DiskCheck check);

/// `header` as `form`'s document shows it: its fields, then "disk_number" for a disk of
/// the game or "why" (why_key) for another image. A document may add its own after them.
nlohmann::ordered_json image_header_json(const ImageHeader& header, HeaderJson form);

}  // namespace talvenrode::wording

#endif  // WORDING_IMAGE_JSON_H
