// The map's renderers against the tiles they draw: JSON runs, SVG titles and terminal
// cells say of every 256-byte unit whose its bytes are as the disk map has it, in the
// shapes the map's readers are promised, on disks built to have every kind of owner.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(TALVENRODE_HAVE_EXPAT)
#include <expat.h>
#endif

#include "d88/d88_file.h"
#include "disk/disk_map.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"
#include "fuzz/seeds.h"
#include "testing/image_builder.h"
#include "tests/expect_json.h"
#include "tests/message_text.h"
#include "tests/six_file_disk.h"
#include "view/map_json.h"
#include "view/map_model.h"
#include "view/map_svg.h"
#include "view/map_text.h"

namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;
using talvenrode::Owner;
using talvenrode::Tile;
using talvenrode::view::MapDocument;
using talvenrode::view::MapImage;
using Json = nlohmann::json;

/// A disk with every owner: files that overlap, one running into the catalogue, one on a
/// track the disk lacks, free space in each filler, data, a missing and a short sector, a
/// sector with a status byte and one with a deleted mark.
Bytes every_kind_of_owner() {
  // Slot 2 starts at unit 0x12 of track 78, byte 4608 of the track's 5120, so 512 of its 1500
  // bytes fit there and the other 988 run into the first sector of track 79, the catalogue's. Slot
  // 3's 6000 bytes fill track 3 and the first 880 bytes of track 4.
  d88test::ImageBuilder image = GameDiskBuilder()
                                    .name("EVERY KIND")
                                    .file(0, 0, 0, d88test::pattern(700, 1))
                                    .entry(1, 0, 1, 300)  // overlaps slot 0
                                    .file(2, 78, 0x12, d88test::pattern(1500, 2))
                                    .file(3, 3, 0, d88test::pattern(6000, 3))
                                    .file(4, 90, 0, d88test::pattern(200, 4))
                                    .image();
  // Records are counted from 0 and sectors from 1: records()[2] is sector 3. The expected values
  // in GivesEachSectorsRecordFields depend on which records are changed here, so the two must
  // change together.
  auto& track1 = image.track_at(1).records();
  std::fill(track1[0].data.begin(), track1[0].data.end(), 0xE5);
  std::fill(track1[1].data.begin(), track1[1].data.end(), 0xFF);
  track1[2].data[700] = 0x41;
  auto& track3 = image.track_at(3).records();
  // Sector 2 of track 3 lies inside slot 3's file, so the missing sector falls where a file claims
  // the bytes.
  track3.erase(track3.begin() + 1);
  // The short record is still a found one: the JSON must give it a length of 100, unlike the
  // erased sector, which has no length at all.
  image.track_at(4).records()[2].data.resize(100);
  image.track_at(6).records()[1].status = 0xB0;
  image.track_at(6).records()[2].deleted = 0x10;
  return image.build();
}

/// Many one-unit files side by side, so that each has neighbours all around.
Bytes many_small_files() {
  // Slot 45 goes to track 45 / 20 = 2, unit 45 % 20 = 5. At 200 bytes each file stays within its
  // own 256-byte unit, and the 130 of them fill tracks 0 to 5 and ten units of track 6.
  // NeighbouringFilesLookDifferent relies on this layout and on the number 130.
  GameDiskBuilder disk;
  for (int slot = 0; slot < 130; ++slot) {
    disk.file(slot, static_cast<std::uint8_t>(slot / 20), static_cast<std::uint8_t>(slot % 20),
              d88test::pattern(200, static_cast<std::uint32_t>(slot)));
  }
  return disk.build();
}

// The name goes into the failure trace, since a test walks all the shapes in one loop and would
// not otherwise say which disk failed.
struct Shape {
  std::string name;
  Bytes file;
};

std::vector<Shape> shapes() {
  // Catalogues read from track 20's data, where a file lies too: the disk's own, and
  // image 1's through a negative entry.
  d88test::ImageBuilder lodging =
      GameDiskBuilder().file(0, 20, 0, d88test::pattern(600, 5)).image();
  // What lodge returns becomes track 79's offset in the image, so the catalogue is read from
  // within track 20, the track where the 600-byte file begins.
  lodging.track_offset(79, lodging.lodge(20, 0, 308, lodging.track_at(79)));
  // The same disk as the one before it in the list but for two sectors, one with a status byte and
  // one with a deleted mark.
  d88test::ImageBuilder damaged = six_file_disk::game_disk().image();
  damaged.track_at(0).records()[2].status = 0xB0;
  damaged.track_at(20).records()[0].deleted = 0x10;
  std::vector<Shape> shapes = {
      {"every kind of owner", every_kind_of_owner()},
      {"the six-file disk", six_file_disk::game_disk().build()},
      {"the six-file disk, damaged", damaged.build()},
      {"many small files", many_small_files()},
      {"the catalogue inside track 20", lodging.build()},
      {"another disk's catalogue inside track 20",
       d88test::lend_catalogue(GameDiskBuilder().file(0, 20, 0, d88test::pattern(600, 6)).image(),
                               GameDiskBuilder().name("B").disk_number(2).image(), 20, 0, 308)}};
  // The fuzzing seeds come last, under their own names. The tests over these shapes allow for a
  // file that yields no image at all, so a seed need not hold a disk of the game.
  for (const auto& [name, bytes] : fuzz::extraction_seeds()) shapes.push_back({name, bytes});
  return shapes;
}

/// The maps of every disk of the game in `file`, as the map command gathers them.
MapDocument maps_of(const Bytes& file) {
  MapDocument document;
  document.file = "test.d88";
  d88::D88File d88;
  // EXPECT and not ASSERT here and below: an ASSERT returns without a value, which a function
  // returning a document cannot do. A failure is recorded and the gathering goes on.
  EXPECT_TRUE(d88.open_memory(file.data(), file.size()));
  const talvenrode::ImageBounds bounds(d88);
  std::vector<talvenrode::CatalogueBytes> catalogues;
  // Catalogues are gathered from the whole file before any image is mapped, because the bytes of
  // one image may hold the catalogue of another and each DiskMap is given the full list.
  EXPECT_EQ(talvenrode::find_catalogues(d88, catalogues), 0);
  for (int i = 0; i < d88.image_count(); ++i) {
    talvenrode::ImageInfo image;
    EXPECT_EQ(talvenrode::read_image(d88, i, image), 0);
    // Images that are not disks of the game are left out, so a place in document.images can differ
    // from the image's index in the D88 file. Tests that name an image use image.index for that
    // reason.
    if (!image.is_game_disk()) continue;
    talvenrode::GameDisk disk;
    EXPECT_EQ(disk.build(d88, image, bounds), 0);
    const talvenrode::DiskMap map(disk, d88, catalogues);
    EXPECT_EQ(map.error(), 0);
    document.images.push_back(talvenrode::view::map_image(image, disk, map, image.name));
  }
  return document;
}

/// The tiles of `image` over the bytes [first, last] of one sector.
std::vector<Tile> tiles_over(const MapImage& image, int track, int sector, int first, int last) {
  std::vector<Tile> found;
  for (const Tile& tile : image.tiles) {
    // The range includes its last byte while a tile ends before offset + length. For bytes 256 to
    // 511, a tile of 0 + 256 is left out and one of 0 + 700 is taken. Tiles are returned whole,
    // not cut to the range, and in the map's order; callers that need the part inside the range
    // cut it themselves.
    if (tile.track == track && tile.sector == sector && tile.offset <= last &&
        tile.offset + tile.length > first) {
      found.push_back(tile);
    }
  }
  return found;
}

std::string name_of(const MapImage& image, int slot) {
  // Worked out from the disk number and slot, not taken from the map's own file record, so that a
  // wrong name there shows up as a difference.
  return talvenrode::output_name(image.disk_number, slot);
}

/// The owners of a tile as the map's readers name them: a file's name, an overlap's names
/// (the disk's catalogue as "catalogue", another's as "catalogue of image 1"), or the
/// owner's word.
std::vector<std::string> owner_names(const MapImage& image, const Tile& tile) {
  std::vector<std::string> names;
  // Files come first, in the order of the tile's slots, and the catalogue after them. run_words
  // joins the names in this order, so it is part of what the SVG titles are held to.
  for (const int slot : tile.slots) names.push_back(name_of(image, slot));
  const std::string catalogue = tile.catalogue_of == image.index
                                    ? "catalogue"
                                    : "catalogue of image " + std::to_string(tile.catalogue_of);
  if (tile.catalogue) names.push_back(catalogue);
  // The catalogue flag is set only where a catalogue shares bytes with a file. A catalogue alone
  // has no slots and no flag, just the owner kCatalogue, and so gets its name here. The other
  // owners without a file use their word, such as "free".
  if (names.empty()) {
    names.push_back(tile.owner == Owner::kCatalogue ? catalogue
                                                    : talvenrode::owner_name(tile.owner));
  }
  return names;
}

// ---- Free space ------------------------------------------------------------------------

// What --relocate may use, worked out again from the map's own tiles and records: units of
// tracks 0..78 all of whose bytes are free, in sectors found and not damaged, taken in runs
// that a file may begin at only where every sector of its track before it is whole.
TEST(MapFreeSpace, IsWhatTheTilesLeaveFreeInSoundSectors) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    for (const MapImage& image : maps_of(shape.file).images) {
      SCOPED_TRACE(image.index);
      std::int64_t bytes = 0;
      int longest = 0, longest_at = -1;
      int run_start = -1;  // the first unit a file may begin at in the run at hand
      bool whole_before = true;
      // The loop takes one unit more than tracks 0 to 78 have. Unit 79 * 20 is never usable, so it
      // closes a run that reaches the end of track 78 and gets its bytes counted.
      for (int unit = 0; unit <= 79 * 20; ++unit) {
        // Unit 47 is on track 2, the eighth of its track: 7 / 4 + 1 gives sector 2, and 47 % 4 *
        // 256 gives its bytes from 768.
        const int track = unit / 20, sector = unit % 20 / 4 + 1, first = unit % 4 * 256;
        // Each track starts anew, since only the sectors of the same track before a unit decide
        // whether a file may begin there.
        if (unit % 20 == 0) whole_before = true;
        bool usable = false;
        bool whole = false;
        if (track < 79) {
          const std::vector<Tile> tiles = tiles_over(image, track, sector, first, first + 255);
          const auto& record = image.sector(track, sector);
          // A unit with one byte that is not free is not usable, nor is a unit in a damaged sector
          // even if all its bytes are free.
          usable = record.found && !record.damaged() &&
                   std::all_of(tiles.begin(), tiles.end(),
                               [](const Tile& tile) { return tile.owner == Owner::kFree; });
          const std::vector<Tile> all = tiles_over(image, track, sector, 0, 1023);
          // Whole is a weaker condition than usable: the sector must be found and lack none of its
          // 1024 bytes, but it may be damaged or belong to a file. Such a sector ends a run
          // without keeping files from beginning after it.
          whole = record.found && std::none_of(all.begin(), all.end(), [](const Tile& tile) {
                    return tile.owner == Owner::kMissing;
                  });
        }
        // Being whole so far matters only where a run begins. If sector 2 of a track is not found,
        // units 8 to 19 of that track cannot begin a run, and free ones among them are counted
        // nowhere. A run already open passes from one track into the next.
        if (usable && run_start < 0 && whole_before) run_start = unit;
        if (!usable && run_start >= 0) {
          bytes += (unit - run_start) * 256;
          // Only a longer run replaces the longest, so of two equal runs the earlier one is
          // reported.
          if (unit - run_start > longest / 256) {
            longest = (unit - run_start) * 256;
            longest_at = run_start;
          }
          run_start = -1;
        }
        // A sector is counted after its fourth unit, so that its own state bears on the sectors
        // after it and not on its own units.
        if (unit % 4 == 3) whole_before = whole_before && whole;
      }
      EXPECT_EQ(image.free.bytes, bytes);
      EXPECT_EQ(image.free.longest, longest);
      // With no run at all the map gives track -1 and offset 0. Otherwise a run from unit 47 is
      // track 2, offset 7 * 256 = 1792.
      EXPECT_EQ(image.free.longest_track, longest_at < 0 ? -1 : longest_at / 20);
      EXPECT_EQ(image.free.longest_offset, longest_at < 0 ? 0 : longest_at % 20 * 256);
    }
  }
}

// ---- JSON ------------------------------------------------------------------------------

TEST(MapJson, EachSectorsRunsAreItsTilesAndCoverIt) {
  // The JSON is read back into tiles, run by run, and these are compared with the map's own in
  // order. A run lost, split, merged or out of place then shows as a wrong count or a wrong field.
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const MapDocument document = maps_of(shape.file);
    const Json json = Json::parse(talvenrode::view::map_json(document));
    EXPECT_EQ(json["file"], "test.d88");
    ASSERT_EQ(json["images"].size(), document.images.size());
    for (std::size_t i = 0; i < document.images.size(); ++i) {
      const MapImage& image = document.images[i];
      const Json& got = json["images"][i];
      SCOPED_TRACE("image " + std::to_string(image.index));
      EXPECT_EQ(got["index"], image.index);
      EXPECT_EQ(got["disk_number"], image.disk_number);
      ASSERT_EQ(got["tracks"].size(), static_cast<std::size_t>(image.last_track + 1));
      std::vector<Tile> runs;
      for (int t = 0; t <= image.last_track; ++t) {
        const Json& track = got["tracks"][static_cast<std::size_t>(t)];
        EXPECT_EQ(track["track"], t);
        ASSERT_EQ(track["sectors"].size(), 5u);
        for (int r = 1; r <= 5; ++r) {
          const Json& sector = track["sectors"][static_cast<std::size_t>(r - 1)];
          EXPECT_EQ(sector["sector"], r);
          int covered = 0;
          for (const Json& run : sector["runs"]) {
            // Every run must begin where the one before it ended, which rules out gaps and
            // overlaps. On the first sector of "every kind of owner" the runs 0 + 256 and 256 +
            // 300 make the next one start at 556.
            EXPECT_EQ(run["offset"], covered) << "track " << t << " sector " << r;
            covered += run["length"].get<int>();
            Tile tile;
            tile.track = t;
            tile.sector = r;
            tile.offset = run["offset"];
            tile.length = run["length"];
            const std::string owner = run["owner"];
            if (owner == "file") {
              EXPECT_EQ(run["name"], name_of(image, run["slot"]));
              tile.slots = {run["slot"].get<int>()};
            } else if (owner == "overlap") {
              EXPECT_GE(run["owners"].size(), 2u);
              for (const Json& name : run["owners"]) {
                // Among an overlap's owners the catalogue is this bare word even if it is another
                // image's; which image it belongs to is in the run's catalogue_of.
                if (name == "catalogue") {
                  tile.catalogue = true;
                  continue;
                }
                const std::string text = name;
                // The last three characters of a file's name are its slot in hexadecimal: a name
                // ending in 081 is slot 129.
                tile.slots.push_back(std::stoi(text.substr(text.size() - 3), nullptr, 16));
              }
            }
            // A run without catalogue_of means the catalogue of the image it is in. Runs that have
            // no catalogue keep the value a new Tile has, and the comparison below needs the map's
            // tiles to have it too.
            if (owner == "catalogue" || tile.catalogue) {
              tile.catalogue_of = run.value("catalogue_of", image.index);
            }
            tile.owner = owner == "file"        ? Owner::kFile
                         : owner == "catalogue" ? Owner::kCatalogue
                         : owner == "overlap"   ? Owner::kOverlap
                         : owner == "missing"   ? Owner::kMissing
                         : owner == "free"      ? Owner::kFree
                                                : Owner::kData;
            // An unknown word falls through to kData above, so the owner is turned back into its
            // word here to catch it.
            EXPECT_EQ(talvenrode::owner_name(tile.owner), owner);
            runs.push_back(tile);
          }
          EXPECT_EQ(covered, 1024) << "track " << t << " sector " << r;
          // A sector that is not found still has one run, which the checks above hold to the full
          // 1024 bytes, but no length, since there is no record to take it from.
          if (sector["found"] == false) {
            EXPECT_FALSE(sector.contains("length"));
            ASSERT_EQ(sector["runs"].size(), 1u);
            EXPECT_EQ(sector["runs"][0]["owner"], "missing");
          }
        }
      }
      // Stops here if the counts differ, because the loop indexes both lists with the same k.
      ASSERT_EQ(runs.size(), image.tiles.size());
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const Tile& want = image.tiles[k];
        EXPECT_TRUE(runs[k].track == want.track && runs[k].sector == want.sector &&
                    runs[k].offset == want.offset && runs[k].length == want.length &&
                    runs[k].owner == want.owner && runs[k].slots == want.slots &&
                    runs[k].catalogue == want.catalogue &&
                    runs[k].catalogue_of == want.catalogue_of)
            << "run " << k << " at track " << want.track << " sector " << want.sector << " offset "
            << want.offset;
      }
    }
  }
}

// Holds the JSON to values written out by hand, where the test before it compares the JSON with
// the map and would agree with a mistake both of them share.
TEST(MapJson, GivesEachSectorsRecordFields) {
  const Json json = Json::parse(talvenrode::view::map_json(maps_of(every_kind_of_owner())));
  const Json& image = json["images"][0];
  EXPECT_EQ(image["name"], "EVERY KIND");
  // The name's bytes as lower-case hexadecimal digits, two to a byte: 45 is E and 20 the blank
  // between the words.
  EXPECT_EQ(image["name_hex"], "4556455259204b494e44");
  EXPECT_EQ(image["tracks"].size(), 91u);  // slot 4 starts on track 90
  // Takes the sector number from 1 and returns a copy, which lets the loop below erase the runs
  // from what it got without changing the parsed document.
  const auto sector = [&image](int track, int r) {
    return image["tracks"][static_cast<std::size_t>(track)]["sectors"]
                [static_cast<std::size_t>(r - 1)];
  };
  const struct {
    int track, sector;
    Json fields;  // all but the runs
  } cases[] = {
      {0, 1, {{"sector", 1}, {"found", true}, {"length", 1024}, {"status", 0}, {"deleted", 0}}},
      {3, 2, {{"sector", 2}, {"found", false}}},
      {4, 3, {{"sector", 3}, {"found", true}, {"length", 100}, {"status", 0}, {"deleted", 0}}},
      {6, 2, {{"sector", 2}, {"found", true}, {"length", 1024}, {"status", 0xB0}, {"deleted", 0}}},
      {6, 3, {{"sector", 3}, {"found", true}, {"length", 1024}, {"status", 0}, {"deleted", 0x10}}},
      {90, 1, {{"sector", 1}, {"found", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("track " + std::to_string(c.track) + " sector " + std::to_string(c.sector));
    Json got = sector(c.track, c.sector);
    got.erase("runs");
    EXPECT_EQ(got, c.fields);
  }
  // Slot 0 has bytes 0 to 699 and slot 1 bytes 256 to 555. The first run is slot 0's 256 bytes
  // alone, the second the 300 bytes both claim.
  EXPECT_EQ(sector(0, 1)["runs"][1], Json({{"offset", 256},
                                           {"length", 300},
                                           {"owner", "overlap"},
                                           {"owners", {"FILE0000", "FILE0001"}}}));
  EXPECT_EQ(sector(79, 1)["runs"][0]["owners"], Json({"FILE0002", "catalogue"}));
  // 700 bytes take three units, so the room is 3 * 256 = 768. Three tracks of 5120 bytes lie
  // before slot 3, which makes 15360. Slot 1 begins inside this file and does not limit its
  // growth.
  EXPECT_EQ(image["files"][0], Json({{"slot", 0},
                                     {"name", "FILE0000"},
                                     {"track", 0},
                                     {"offset", 0},
                                     {"size", 700},
                                     {"room", 768},
                                     {"grow_room", 15360}}));  // up to slot 3, on track 3
}

TEST(MapJson, AFileWithNoDiskOfTheGameHasNoImages) {
  MapDocument document;
  document.file = "other.d88";
  // The key must be there with an empty array, so that a reader can walk the images without asking
  // first whether there are any.
  EXPECT_TRUE(same_json(Json::parse(talvenrode::view::map_json(document)),
                        Json({{"file", "other.d88"}, {"images", Json::array()}})));
}

// ---- SVG -------------------------------------------------------------------------------

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;   // its character data
  std::string title;  // the text of its <title>, if it has one

  // An attribute that is absent reads as an empty string and is not added, unlike with the map's
  // own operator. The tests ask every element for its class and count on this.
  std::string operator[](const std::string& attribute) const {
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? std::string() : found->second;
  }
};

#if defined(TALVENRODE_HAVE_EXPAT)

// What the expat handlers share. The open elements are a stack of indices into the list, not
// pointers, because the list moves its elements as it grows.
struct Parse {
  std::vector<Element> elements;  // in document order
  std::vector<std::size_t> open;
};

/// Parses `xml` with expat; false, with its complaint in `error`, if it is not well formed.
bool parse_xml(const std::string& xml, std::vector<Element>& elements, std::string& error) {
  Parse parse;
  // A parser made this way does not process namespaces, so xmlns arrives as an ordinary attribute,
  // which the SVG test looks up.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &parse);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        Parse& parse = *static_cast<Parse*>(data);
        Element element;
        element.name = name;
        // Expat passes names and values in turn, ended by a null pointer, hence the step of two.
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          element.attributes[attributes[i]] = attributes[i + 1];
        }
        // The index is taken before the element is added, when the size is still the place it will
        // get.
        parse.open.push_back(parse.elements.size());
        parse.elements.push_back(element);
      },
      [](void* data, const XML_Char* name) {
        Parse& parse = *static_cast<Parse*>(data);
        const std::size_t closed = parse.open.back();
        parse.open.pop_back();
        // With the title popped, the top of the stack is the element it stood in, which gets its
        // text. The title also stays in the list as an element of its own.
        if (std::string(name) == "title" && !parse.open.empty()) {
          parse.elements[parse.open.back()].title = parse.elements[closed].text;
        }
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    Parse& parse = *static_cast<Parse*>(data);
    // Expat may hand over one stretch of text in several calls, so it is appended. It goes to the
    // innermost open element only, not to those around it.
    if (!parse.open.empty()) parse.elements[parse.open.back()].text.append(text, length);
  });
  // The final 1 tells expat that this is the whole document, so an element left open at the end is
  // an error.
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  if (!ok) {
    error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  elements = std::move(parse.elements);
  return ok;
}

#endif

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A newline at the end adds no empty line, and empty text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// What a unit's title says of a run of its bytes with the owners of `tile`.
[[maybe_unused]] std::string run_words(const MapImage& image, const Tile& tile) {
  const std::vector<std::string> names = owner_names(image, tile);
  // A tile owned by one file has a single slot, and its record gives the size and room, as in
  // "FILE0000 (slot 0), 700 bytes, room 768".
  if (tile.owner == Owner::kFile) {
    const talvenrode::view::MapFile& file = *image.file(tile.slots.front());
    return names[0] + " (slot " + std::to_string(file.slot) + "), " + grouped(file.entry.size) +
           (file.entry.size == 1 ? " byte" : " bytes") + ", room " + grouped(file.room);
  }
  if (tile.owner != Owner::kOverlap) return names[0];
  std::string words = "overlap:";
  for (std::size_t i = 0; i < names.size(); ++i) words += (i == 0 ? " " : ", ") + names[i];
  return words;
}

// Walks the units in drawing order and holds each title to the tiles under it, then compares the
// legend and free space with the terminal map's. The texts are read back through expat, so
// escaping has been undone before they are compared.
TEST(MapSvg, ParsesAsXmlAndTitlesEveryUnitWithItsOwners) {
#if !defined(TALVENRODE_HAVE_EXPAT)
  GTEST_SKIP() << "built without expat, the XML parser this test reads the SVG with";
#else
  const std::regex head("track (\\d+) sector (\\d) bytes (\\d+)-(\\d+)");
  const std::regex run("(\\d+)-(\\d+): (.*)");
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const MapDocument document = maps_of(shape.file);
    std::vector<Element> elements;
    std::string error;
    ASSERT_TRUE(parse_xml(talvenrode::view::map_svg(document), elements, error)) << error;
    ASSERT_EQ(elements.front().name, "svg");
    EXPECT_EQ(elements.front()["xmlns"], "http://www.w3.org/2000/svg");
    // The images are drawn in turn, each unit of each in the order of its tiles.
    std::size_t image_index = 0;
    int next_unit = 0;
    int damaged = 0;
    for (const Element& element : elements) {
      if (element["class"] == "damage") ++damaged;
      if (element["class"] != "unit") continue;
      // All units of this image have been seen, 20 to a track, so the next one must be the first
      // of the next image.
      if (next_unit == (document.images[image_index].last_track + 1) * 20) {
        ++image_index;
        next_unit = 0;
      }
      ASSERT_LT(image_index, document.images.size());
      const MapImage& image = document.images[image_index];
      EXPECT_EQ(element.name, "rect");
      EXPECT_FALSE(element["fill"].empty());
      const std::vector<std::string> lines = lines_of(element.title);
      std::smatch match;
      ASSERT_TRUE(!lines.empty() && std::regex_match(lines[0], match, head)) << element.title;
      const int track = std::stoi(match[1]), sector = std::stoi(match[2]);
      const int first = std::stoi(match[3]), last = std::stoi(match[4]);
      EXPECT_EQ(track, next_unit / 20);
      EXPECT_EQ(sector, next_unit % 20 / 4 + 1);
      EXPECT_EQ(first, next_unit % 4 * 256);
      EXPECT_EQ(last, first + 255);
      const std::vector<Tile> tiles = tiles_over(image, track, sector, first, last);
      const bool is_damaged = image.sector(track, sector).damaged();
      // One line for the heading, one for each tile that touches the unit, and one more if its
      // sector is damaged.
      ASSERT_EQ(lines.size(), 1 + tiles.size() + (is_damaged ? 1 : 0)) << element.title;
      int at = first;
      for (std::size_t k = 0; k < tiles.size(); ++k) {
        ASSERT_TRUE(std::regex_match(lines[1 + k], match, run)) << lines[1 + k];
        EXPECT_EQ(std::stoi(match[1]), at) << element.title;
        at = std::stoi(match[2]) + 1;
        // Titles give only the part of a tile inside the unit. For unit 512 to 767 of the first
        // sector of "every kind of owner", the overlap from 256 to 555 must read 512-555, which
        // leaves the next line to start at 556.
        EXPECT_EQ(at, std::min(last + 1, tiles[k].offset + tiles[k].length)) << element.title;
        EXPECT_EQ(match[3].str(), run_words(image, tiles[k])) << element.title;
      }
      EXPECT_EQ(at, last + 1) << element.title;
      if (is_damaged) {
        EXPECT_EQ(lines.back().rfind("damaged sector: status 0x", 0), 0u);
      }
      ++next_unit;
    }
    if (!document.images.empty()) {
      // The loop checks only the units it meets; these two catch a drawing that stops early or
      // leaves out an image.
      EXPECT_EQ(image_index + 1, document.images.size());
      EXPECT_EQ(next_unit, (document.images.back().last_track + 1) * 20);
    }
    int damaged_sectors = 0;
    for (const MapImage& image : document.images) {
      for (const auto& sector : image.sectors) damaged_sectors += sector.damaged() ? 1 : 0;
    }
    // A sector gets a single damage mark, however many of its units are drawn.
    EXPECT_EQ(damaged, damaged_sectors);

    // The legend gives each file's row as the terminal's legend does, word for word, and
    // the free space in the terminal map's words.
    std::vector<std::string> terminal_rows;
    std::string terminal_free;
    for (const std::string& line : lines_of(talvenrode::view::map_text(document, false))) {
      if (std::regex_match(line, std::regex("   .  FILE.*"))) terminal_rows.push_back(line);
      if (line.rfind("free for --relocate: ", 0) == 0) terminal_free += line + "\n";
    }
    std::vector<std::string> svg_rows;
    std::string svg_free;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (elements[i]["class"] == "free") {
        // The SVG spreads an image's free space over several texts. They are joined with commas
        // until one that starts with "longest" or says "none" ends the line, which gives one line
        // an image as in the terminal map.
        svg_free += (svg_free.empty() || svg_free.back() == '\n' ? "" : ", ") + elements[i].text;
        if (elements[i].text.rfind("longest", 0) == 0 ||
            elements[i].text.find("none") != std::string::npos) {
          svg_free += "\n";
        }
      }
      if (elements[i]["class"] != "file") continue;
      std::string row;
      // The seven elements after a file's mark are its name, slot, track, offset, size, room and
      // room to grow, in document order.
      for (std::size_t k = i + 1; k < elements.size() && k <= i + 7; ++k) {
        row += (row.empty() ? "" : " ") + elements[k].text;
      }
      svg_rows.push_back(row);
    }
    ASSERT_EQ(svg_rows.size(), terminal_rows.size());
    for (std::size_t i = 0; i < svg_rows.size(); ++i) {
      // Drops the three blanks, the mark and the two blanks that open a terminal row, and closes
      // up the column padding, which the SVG does not have.
      std::string words = std::regex_replace(terminal_rows[i].substr(6), std::regex(" +"), " ");
      EXPECT_EQ(svg_rows[i], words);
    }
    EXPECT_EQ(svg_free, terminal_free);
  }
#endif
}

// XML 1.0 has no way to write most control characters, not even as references, so 0x01 and the
// escape character each become U+FFFD, three bytes in UTF-8. Tab and newline are allowed and stay.
TEST(MapSvg, EscapesWhatXmlCannotCarry) {
  EXPECT_EQ(talvenrode::view::xml_escaped("a<b>&\"c\x01\x1b\td\n"),
            "a&lt;b&gt;&amp;&quot;c\xEF\xBF\xBD\xEF\xBF\xBD\td\n");
}

// ---- Terminal --------------------------------------------------------------------------

/// `text` without its terminal escapes.
std::string without_escapes(const std::string& text) {
  // Takes out colour and style sequences only, those ending in m. Any other escape stays and makes
  // the comparison with the plain map fail.
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

/// What the terminal map shows of one image: the mark of each cell, by track and unit, the
/// damage mark after each sector, and the legend's files by mark.
struct Shown {
  std::vector<std::string> cells;                  // a track's 20 marks
  std::vector<std::string> damage;                 // a track's 5 marks after its sectors
  // Several rows to a mark, since letters and digits are too few to give each of 130 files its
  // own.
  std::map<char, std::vector<std::string>> files;  // mark -> the legend's rows
};

std::vector<Shown> read_text_map(const std::string& text) {
  std::vector<Shown> images;
  // A track number, then five groups of four cells, each with a damage mark or blank after it. The
  // last of these is optional because lines carry no trailing blanks.
  const std::regex row("\\s*(\\d+)  (....)(.)(....)(.)(....)(.)(....)(.)(....)(.?)");
  const std::regex file_row(
      "   (.)  (FILE\\S+)\\s+(\\d+)\\s+(\\d+)\\s+([\\d,]+)\\s+([\\d,]+)\\s+([\\d,]+)\\s+([\\d,]+)");
  for (const std::string& line : lines_of(text)) {
    std::smatch match;
    if (line.rfind("image ", 0) == 0) {
      // Rows go to the image whose heading was read last, so the heading must come before them.
      images.emplace_back();
    } else if (std::regex_match(line, match, row)) {
      // Tracks must be listed from 0 without a gap, as the number of rows read so far is the track
      // expected next.
      EXPECT_EQ(std::stoi(match[1]), static_cast<int>(images.back().cells.size())) << line;
      images.back().cells.push_back(match[2].str() + match[4].str() + match[6].str() +
                                    match[8].str() + match[10].str());
      images.back().damage.push_back(match[3].str() + match[5].str() + match[7].str() +
                                     match[9].str() + (match[11].str() + " ").substr(0, 1));
    } else if (std::regex_match(line, match, file_row)) {
      const char mark = match[1].str()[0];
      images.back().files[mark].push_back(line);
    }
  }
  return images;
}

TEST(MapText, CellsShowTheOwnersOfTheirUnitsWithinEightyColumns) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const MapDocument document = maps_of(shape.file);
    const std::string plain = talvenrode::view::map_text(document, false);
    const std::string coloured = talvenrode::view::map_text(document, true);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    // Colour may add escapes but must not change a single character of the text.
    EXPECT_EQ(without_escapes(coloured), plain);
    if (!document.images.empty()) {
      EXPECT_NE(coloured.find("\x1b["), std::string::npos);
    }
    for (const std::string& line : lines_of(plain)) {
      EXPECT_LE(line.size(), 80u) << line;
      // For an empty line the search finds nothing and returns npos, which wraps to 0 when 1 is
      // added and equals the size.
      EXPECT_EQ(line.find_last_not_of(' ') + 1, line.size()) << "trailing blanks: " << line;
    }
    const std::vector<Shown> shown = read_text_map(plain);
    ASSERT_EQ(shown.size(), document.images.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const MapImage& image = document.images[i];
      ASSERT_EQ(shown[i].cells.size(), static_cast<std::size_t>(image.last_track + 1));
      std::size_t rows = 0;
      for (const auto& [mark, with_mark] : shown[i].files) rows += with_mark.size();
      EXPECT_EQ(rows, image.files.size());  // a legend row each
      for (int t = 0; t <= image.last_track; ++t) {
        for (int u = 0; u < 20; ++u) {
          const int sector = u / 4 + 1, first = u % 4 * 256;
          const char mark =
              shown[i].cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(u)];
          const std::vector<Tile> tiles = tiles_over(image, t, sector, first, first + 255);
          SCOPED_TRACE("track " + std::to_string(t) + " unit " + std::to_string(u) + ": " +
                       std::string(1, mark));
          const bool overlap = std::any_of(tiles.begin(), tiles.end(), [](const Tile& tile) {
            return tile.owner == Owner::kOverlap;
          });
          // An overlap comes before everything else, even if it takes up only a few of the unit's
          // bytes.
          if (overlap) {
            EXPECT_EQ(mark, '!');
          } else if (std::isalnum(static_cast<unsigned char>(mark))) {
            // A file's mark names, in the legend, a file whose bytes are in the unit.
            bool claims = false;
            const auto rows = shown[i].files.find(mark);
            ASSERT_NE(rows, shown[i].files.end());
            // Files can share a mark, so it is enough that one of the files listed under it has
            // bytes in the unit.
            for (const std::string& row : rows->second) {
              for (const Tile& tile : tiles) {
                if (tile.owner == Owner::kFile &&
                    row.find(name_of(image, tile.slots[0])) != std::string::npos) {
                  claims = true;
                }
              }
            }
            EXPECT_TRUE(claims);
          } else {
            // The owner most in need of seeing: missing data, a catalogue (which may share
            // its unit with free space or data where it lies in another track's data), data,
            // and free space last.
            const std::pair<Owner, char> order[] = {{Owner::kMissing, '-'},
                                                    {Owner::kCatalogue, '#'},
                                                    {Owner::kData, ':'},
                                                    {Owner::kFree, '.'}};
            char expected = '?';
            for (const auto& [owner, owner_mark] : order) {
              // The first owner in the list with any byte in the unit decides. If none is found
              // the question mark stays, and the comparison below fails.
              if (expected == '?' &&
                  std::any_of(tiles.begin(), tiles.end(),
                              [owner = owner](const Tile& tile) { return tile.owner == owner; })) {
                expected = owner_mark;
              }
            }
            EXPECT_EQ(mark, expected);
          }
        }
        for (int r = 1; r <= 5; ++r) {
          EXPECT_EQ(shown[i].damage[static_cast<std::size_t>(t)][static_cast<std::size_t>(r - 1)],
                    image.sector(t, r).damaged() ? '*' : ' ')
              << "track " << t << " sector " << r;
        }
      }
      // The legend gives each file's size and room.
      for (const auto& file : image.files) {
        // The room is the size rounded up to whole units: (700 + 255) / 256 * 256 = 768. The last
        // column, the room to grow, need only be a number here.
        const std::regex want("   .  " + file.name + "\\s+" + std::to_string(file.slot) + "\\s+" +
                              std::to_string(file.entry.start_track) + "\\s+" +
                              grouped(file.entry.start_offset) + "\\s+" + grouped(file.entry.size) +
                              "\\s+" + grouped((file.entry.size + 255) / 256 * 256) +
                              "\\s+[\\d,]+");
        EXPECT_TRUE(std::regex_search(plain, want)) << file.name;
      }
    }
  }
}

// Compares each file's cell with the one to its right and the one below, as colour and mark
// together, so that a difference in either is enough.
TEST(MapText, NeighbouringFilesLookDifferent) {
  const MapDocument document = maps_of(many_small_files());
  const std::string coloured = talvenrode::view::map_text(document, true);
  // A cell as drawn: its colour escape and its mark.
  std::vector<std::vector<std::string>> grid;
  const std::regex cell("(\x1b\\[[0-9;]*m)?([^ \x1b])");
  for (std::string line : lines_of(coloured)) {
    const std::string plain = without_escapes(line);
    // A reset before the blank between sectors is no cell: the next cell sets its own.
    for (std::size_t at; (at = line.find("\x1b[0m")) != std::string::npos;) line.erase(at, 4);
    // Keeps the rows of tracks only: their number ends in the fifth column, and the legend's rows
    // are told by their file names.
    if (plain.size() < 7 || plain.compare(0, 5, "    0") < 0 || !std::isdigit(plain[4]) ||
        plain.find("FILE") != std::string::npos) {
      continue;
    }
    std::vector<std::string> cells;
    std::string style;
    // Searching from the fourth character passes over the padding before the track number. In a
    // row that starts with four blanks and 0, the gap is found at 5 and the cells begin at 7.
    for (auto it = std::sregex_iterator(line.begin() + line.find("  ", 3) + 2, line.end(), cell);
         it != std::sregex_iterator(); ++it) {
      // A cell without an escape of its own is drawn in the style last set, so that style is
      // carried along.
      if ((*it)[1].matched) style = (*it)[1];
      if ((*it)[2].str() != "\x1b") cells.push_back(style + (*it)[2].str());
    }
    grid.push_back(cells);
  }
  ASSERT_GE(grid.size(), 7u);
  for (std::size_t t = 0; t < 7; ++t) {
    // Track 6 holds only slots 120 to 129, and the limit of 130 keeps the comparison to cells that
    // show a file. Slot 109 is the last with a file below it, slot 129.
    for (std::size_t u = 0; u < 20 && t * 20 + u < 130; ++u) {
      SCOPED_TRACE("track " + std::to_string(t) + " unit " + std::to_string(u));
      if (u + 1 < 20 && t * 20 + u + 1 < 130) {
        EXPECT_NE(grid[t][u], grid[t][u + 1]);
      }
      if ((t + 1) * 20 + u < 130) {
        EXPECT_NE(grid[t][u], grid[t + 1][u]);
      }
    }
  }
}

}  // namespace
