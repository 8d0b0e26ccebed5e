/*
 * Turns one list of ImageListing values into either an aligned text table or a JSON document. Both
 * forms walk the images and their files in the order given and take the state word from
 * state_name, so they agree on it. A CRC appears only when the read reports the file as written;
 * otherwise the table has "-" and the JSON null. Text is built in memory and returned, and no
 * state is kept between calls.
 */
#include "wording/list_words.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "d88/names.h"
#include "view/map_json.h"
#include "view/map_text.h"
#include "view/numbers.h"
#include "wording/image_json.h"
#include "wording/words.h"

namespace talvenrode::wording {

using commands::FileListing;
using commands::ImageListing;

// The switch has no default, so a compiler that warns of unhandled enumerators can point here when
// FileState grows. A value outside the three cases gives an empty string, not a null pointer.
const char* state_name(FileState state) {
  switch (state) {
    case FileState::kIntact:
      return "intact";
    case FileState::kPartial:
      return "partial";
    case FileState::kUnreadable:
      return "unreadable";
  }
  return "";
}

namespace {

/// One line of a disk's table, in columns as wide as their widest value.
std::string row(const std::string& slot, const std::string& name, const std::string& track,
                const std::string& offset, const std::string& size, const std::string& room,
                const std::string& grow, const std::string& readable, const std::string& state,
                const std::string& crc) {
  // The padded columns, gaps, an eight-digit CRC and the newline come to 90 characters, so 160
  // leaves room to spare. The widths are minimums: a longer value pushes the rest of its line to
  // the right, and snprintf cuts a line that outgrows the buffer.
  char line[160];
  std::snprintf(line, sizeof line, "  %4s  %-10s  %5s  %6s  %6s  %6s  %6s  %8s  %-10s  %s\n",
                slot.c_str(), name.c_str(), track.c_str(), offset.c_str(), size.c_str(),
                room.c_str(), grow.c_str(), readable.c_str(), state.c_str(), crc.c_str());
  return line;
}

/// The table of a disk's files, a row each under a row of headings.
std::string file_rows(const std::vector<FileListing>& files) {
  std::string text;
  // The headings go through row() like the files do, so a changed column width moves both
  // together.
  text += row("slot", "name", "track", "offset", "size", "room", "--grow", "readable", "state",
              "crc32");
  for (const FileListing& file : files) {
    const SlotModel& slot = file.slot;
    text += row(std::to_string(slot.slot), file.name, std::to_string(slot.entry.start_track),
                grouped(static_cast<std::uint64_t>(slot.entry.start_offset)),
                grouped(static_cast<std::uint64_t>(slot.entry.size)),
                grouped(static_cast<std::uint64_t>(slot.room)),
                grouped(static_cast<std::uint64_t>(slot.grow_room)),
                grouped(static_cast<std::uint64_t>(slot.read.readable)),
                state_name(slot.read.state()), slot.read.written ? hex(file.crc32, 8) : "-");
  }
  return text;
}

}  // namespace

std::string list_table(const std::vector<ImageListing>& images) {
  std::string text;
  for (const ImageListing& listing : images) {
    const ImageInfo& image = listing.image;
    // The text is empty only before the first image, so blank lines stand between paragraphs and
    // not at either end.
    if (!text.empty()) text += '\n';
    // This line is left open after ": "; the branches below finish it with the reason or the disk
    // number and add the newline.
    text += "image " + std::to_string(image.index) + " at offset " +
            grouped(static_cast<std::uint64_t>(image.offset)) + ", " + grouped_signed(image.size) +
            (image.size == 1 ? " byte" : " bytes") + ", media 0x" +
            hex(static_cast<std::uint32_t>(image.media_type), 2) + " (" +
            d88::media_type_name(image.media_type) + ")" + ", name " +
            d88::quoted_name(image.name.c_str()) + ": ";
    // Other disks end here, with neither a file table nor a free-space line.
    if (!image.is_game_disk()) {
      text += std::string("not a disk of the game, ") + not_a_game_disk_because(image.check) + "\n";
      continue;
    }
    text += "disk " + std::to_string(image.disk_number) + " of the game, " +
            counted(listing.files.size(), "file", "files") + "\n";
    // A game disk without files gets no lone row of headings, but its free space is still told.
    if (!listing.files.empty()) text += file_rows(listing.files);
    text += "  " + view::free_space_words(listing.free) + "\n";
  }
  return text;
}

std::string list_json(const std::string& argument, const std::vector<ImageListing>& images,
                      const std::vector<std::string>& warnings) {
  using Json = nlohmann::ordered_json;
  // Made an array explicitly, because a default Json is null and an empty list would then be
  // written as null, not [].
  Json list_of_images = Json::array();
  for (const ImageListing& listing : images) {
    const ImageInfo& image = listing.image;
    Json entry = wording::image_header_json(image, wording::HeaderJson::kList);
    Json files = Json::array();
    for (const FileListing& file : listing.files) {
      const SlotModel& slot = file.slot;
      // Every inner pair begins with a string, which makes nlohmann build an object from the
      // braces. The CRC's two outcomes are both wrapped in Json because the conditional operator
      // needs a common type.
      files.push_back({{"slot", slot.slot},
                       {"name", file.name},
                       {"path", file.path},
                       {"track", slot.entry.start_track},
                       {"offset", slot.entry.start_offset},
                       {"size", slot.entry.size},
                       {"room", slot.room},
                       {"grow_room", slot.grow_room},
                       {"readable", slot.read.readable},
                       {"state", state_name(slot.read.state())},
                       {"crc32", slot.read.written ? Json(hex(file.crc32, 8)) : Json(nullptr)}});
    }
    // "files" is present for each image, if only as [], while "free" exists only for a disk of the
    // game, so a reader has to test for that key.
    entry["files"] = std::move(files);
    if (image.is_game_disk()) entry["free"] = view::free_space_json(listing.free);
    list_of_images.push_back(std::move(entry));
  }
  const Json document = {
      {"file", argument}, {"images", std::move(list_of_images)}, {"warnings", warnings}};
  // The path may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvenrode::wording
