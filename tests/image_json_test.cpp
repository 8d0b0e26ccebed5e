#include "wording/image_json.h"

#include <gtest/gtest.h>

namespace {

using talvenrode::DiskCheck;
using talvenrode::ImageHeader;
using talvenrode::wording::HeaderJson;
using talvenrode::wording::image_header_json;

// list's, diff's and the manifest's JSON show an image's header with their own keys in
// their own order, which users and patches rely on: compared as text, order and all.
TEST(ImageHeaderJson, EachDocumentKeepsItsKeysInItsOrder) {
  ImageHeader game;
  game.index = 1;
  game.offset = 0x2B0;
  game.size = 348848;
  game.media_type = 0x10;
  game.write_protect = 0;
  game.name = "\x93\x7e";  // 冬 in Shift_JIS
  game.check = DiskCheck::kGameDisk;
  game.disk_number = 2;
  ImageHeader other = game;
  other.check = DiskCheck::kLabelDiffers;
  other.disk_number = 0;
  const struct {
    const char* what;
    const ImageHeader& header;
    HeaderJson form;
    const char* json;
  } cases[] = {
      {"list, game disk", game, HeaderJson::kList,
       R"({"index":1,"offset":688,"size":348848,"media":16,"name":"冬","name_hex":"937e",)"
       R"("game_disk":true,"disk_number":2})"},
      {"diff, game disk", game, HeaderJson::kDiff,
       R"({"name":"冬","name_hex":"937e","write_protect":0,"media":16,"size":348848,)"
       R"("game_disk":true,"disk_number":2})"},
      {"manifest, game disk", game, HeaderJson::kManifest,
       R"({"index":1,"offset":688,"size":348848,"media":16,"write_protect":0,)"
       R"("name_hex":"937e","game_disk":true,"disk_number":2})"},
      {"manifest, another image", other, HeaderJson::kManifest,
       R"({"index":1,"offset":688,"size":348848,"media":16,"write_protect":0,)"
       R"("name_hex":"937e","game_disk":false,"why":"label differs"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(image_header_json(c.header, c.form).dump(), c.json);
  }
}

}  // namespace
