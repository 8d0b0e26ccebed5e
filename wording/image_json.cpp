/*
 * Builds the JSON object for an image header in one of three shapes. Each shape is a list of
 * fields, and put writes them one after another into an ordered object, so the order of the list
 * is the order in the document. The closing key depends on the image: its disk number, or why it
 * is no disk of the game.
 */
#include "wording/image_json.h"

#include "text/shift_jis.h"
#include "view/numbers.h"

namespace talvenrode::wording {
namespace {

using Json = nlohmann::ordered_json;

enum class Field { kIndex, kOffset, kSize, kMedia, kWriteProtect, kName, kNameHex, kGameDisk };

void put(Json& json, const ImageHeader& header, Field field) {
  switch (field) {
    case Field::kIndex:
      json["index"] = header.index;
      return;
    case Field::kOffset:
      json["offset"] = header.offset;
      return;
    case Field::kSize:
      json["size"] = header.size;
      return;
    case Field::kMedia:
      json["media"] = header.media_type;
      return;
    case Field::kWriteProtect:
      json["write_protect"] = header.write_protect;
      return;
    // The name is converted to UTF-8 to be readable in JSON; name_hex carries the bytes
    // themselves, which the conversion may not preserve.
    case Field::kName:
      json["name"] = text::utf8_from_shift_jis(header.name);
      return;
    case Field::kNameHex:
      json["name_hex"] = hex_bytes(header.name);
      return;
    case Field::kGameDisk:
      json["game_disk"] = header.is_game_disk();
      return;
  }
}

}  // namespace

// Whatever is not a differing label counts as an unreadable catalogue, even a passed check, so
// callers ask is_game_disk first.
const char* why_key(DiskCheck check) {
  return check == DiskCheck::kLabelDiffers ? "label differs" : "catalogue unreadable";
}

Json image_header_json(const ImageHeader& header, HeaderJson form) {
  using F = Field;
  // Built once and shared by later calls; reordering an entry reorders the document.
  static const std::vector<Field> kList = {F::kIndex, F::kOffset,  F::kSize,    F::kMedia,
                                           F::kName,  F::kNameHex, F::kGameDisk};
  static const std::vector<Field> kDiff = {F::kName,  F::kNameHex, F::kWriteProtect,
                                           F::kMedia, F::kSize,    F::kGameDisk};
  static const std::vector<Field> kManifest = {
      F::kIndex, F::kOffset, F::kSize, F::kMedia, F::kWriteProtect, F::kNameHex, F::kGameDisk};
  const std::vector<Field>& fields = form == HeaderJson::kList   ? kList
                                     : form == HeaderJson::kDiff ? kDiff
                                                                 : kManifest;
  Json json = Json::object();
  for (const Field field : fields) put(json, header, field);
  if (header.is_game_disk()) {
    json["disk_number"] = header.disk_number;
  } else {
    json["why"] = why_key(header.check);
  }
  return json;
}

}  // namespace talvenrode::wording
