/*
 * Renders a finished map document as indented JSON text. map_json builds one object for each
 * image, and image_json folds the image's flat list of tiles into tracks, sectors and runs, next
 * to its files and free space. A comparison, if one was made, is added from what the image already
 * holds; nothing is compared here. Keys come out in the order they are inserted, because the
 * ordered JSON type is used throughout.
 */
#include "view/map_json.h"

#include <nlohmann/json.hpp>

#include "view/numbers.h"

namespace talvenrode::view {
namespace {

using Json = nlohmann::ordered_json;

// A file's run needs at least one slot, and each slot named must belong to a file of the image,
// since the result of the lookup is used directly. A shared run lists its owners under a key of
// its own instead of giving one slot and name.
Json run_json(const MapImage& image, const Tile& tile) {
  Json run = {{"offset", tile.offset}, {"length", tile.length}, {"owner", owner_name(tile.owner)}};
  if (tile.owner == Owner::kFile) {
    run["slot"] = tile.slots.front();
    run["name"] = image.file(tile.slots.front())->name;
  } else if (tile.owner == Owner::kOverlap) {
    Json owners = Json::array();
    for (const int slot : tile.slots) owners.push_back(image.file(slot)->name);
    if (tile.catalogue) owners.push_back("catalogue");
    run["owners"] = std::move(owners);
  }
  // Another disk's catalogue, read from this one's bytes.
  if ((tile.owner == Owner::kCatalogue || tile.catalogue) && tile.catalogue_of != image.index) {
    run["catalogue_of"] = tile.catalogue_of;
  }
  return run;
}

// Length, status and the deleted mark are left out for a sector that was not found. `runs` starts
// empty and is filled by image_json as it meets the sector's tiles.
Json sector_json(const MapSector& sector) {
  Json json = {{"sector", sector.sector}, {"found", sector.found}};
  if (sector.found) {
    json["length"] = sector.length;
    json["status"] = sector.status;
    json["deleted"] = sector.deleted;
  }
  json["runs"] = Json::array();
  return json;
}

// There is no default case, so a compiler can warn when a new kind of change lacks its word.
const char* change_name(FileChange change) {
  switch (change) {
    case FileChange::kChanged:
      return "changed";
    case FileChange::kMoved:
      return "moved";
    case FileChange::kAdded:
      return "added";
    case FileChange::kRemoved:
      return "removed";
  }
  return "";
}

Json place_json(const CatalogueEntry& entry) {
  return {{"track", entry.start_track}, {"offset", entry.start_offset}, {"size", entry.size}};
}

Json against_json(const MapImage& image, const std::string& file) {
  const Comparison& compared = image.against;
  Json units = Json::array();
  for (std::size_t u = 0; u < compared.units.size(); ++u) {
    if (!compared.units[u]) continue;
    const int unit = static_cast<int>(u);
    // Undoes the numbering of compare_images, with 20 units a track, 4 a sector and 256 bytes a
    // unit. Unit 50 is track 50 / 20 = 2, sector 10 / 4 + 1 = 3, offset 2 * 256 = 512. These
    // figures must stay in step with the constants used there.
    units.push_back(
        {{"track", unit / 20}, {"sector", unit % 20 / 4 + 1}, {"offset", unit % 4 * 256}});
  }
  Json files = Json::array();
  for (const FileNote& note : compared.files) {
    // An added file has no earlier place and a removed one no present place, so that side is null
    // rather than an entry of zeros.
    files.push_back(
        {{"slot", note.slot},
         {"name", note.name},
         {"change", change_name(note.change)},
         {"before", note.change == FileChange::kAdded ? Json(nullptr) : place_json(note.before)},
         {"now", note.change == FileChange::kRemoved ? Json(nullptr) : place_json(note.now)}});
  }
  return {{"file", file},
          {"units_differ", compared.count},
          {"units", std::move(units)},
          {"files", std::move(files)}};
}

Json image_json(const MapImage& image, const std::string& against) {
  // Made as an array from the start, so that an image without files gives [] and not null.
  Json files = Json::array();
  for (const MapFile& file : image.files) {
    files.push_back({{"slot", file.slot},
                     {"name", file.name},
                     {"track", file.entry.start_track},
                     {"offset", file.entry.start_offset},
                     {"size", file.entry.size},
                     {"room", file.room},
                     {"grow_room", file.grow_room}});
  }
  Json tracks = Json::array();
  for (const Tile& tile : image.tiles) {
    // Opens a new track only when the tile's track differs from the last one written, so tiles
    // must come grouped by track and, within it, by sector. Tiles at 0/1, 0/1, 0/2 and 1/1 give
    // track 0 with two runs in sector 1 and one in sector 2, then track 1.
    if (tracks.empty() || tracks.back()["track"] != tile.track) {
      tracks.push_back({{"track", tile.track}, {"sectors", Json::array()}});
    }
    // Taken after the track is pushed, as growing `tracks` could move its elements and leave an
    // earlier reference dangling.
    Json& sectors = tracks.back()["sectors"];
    if (sectors.empty() || sectors.back()["sector"] != tile.sector) {
      sectors.push_back(sector_json(image.sector(tile.track, tile.sector)));
    }
    sectors.back()["runs"].push_back(run_json(image, tile));
  }
  Json json = {{"index", image.index},
               {"name", image.name_utf8},
               {"name_hex", hex_bytes(image.name)},
               {"disk_number", image.disk_number},
               {"files", std::move(files)},
               {"free", free_space_json(image.free)},
               {"tracks", std::move(tracks)}};
  // Tests whether a comparison was made, not whether it found anything: a map equal to the older
  // one still gets the key, with a count of 0.
  if (image.against.made) json["against"] = against_json(image, against);
  return json;
}

}  // namespace

nlohmann::ordered_json free_space_json(const FreeSpace& free) {
  // Stays null when no run is free, so a reader does not take track 0, offset 0 for a real place.
  Json longest = nullptr;
  if (free.longest > 0) {
    longest = {
        {"bytes", free.longest}, {"track", free.longest_track}, {"offset", free.longest_offset}};
  }
  return {{"bytes", free.bytes}, {"longest_run", std::move(longest)}};
}

std::string map_json(const MapDocument& document) {
  Json images = Json::array();
  for (const MapImage& image : document.images)
    images.push_back(image_json(image, document.against_file));
  const Json json = {{"file", document.file}, {"images", std::move(images)}};
  // The path may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvenrode::view
