// talvenrode list <d88file> [--json] [--image N]: what each image is, and what extract
// would write of each used slot of a disk of the game.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "d88/names.h"
#include "toolkit/d88_input.h"
#include "toolkit/listing.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"
#include "view/map_json.h"
#include "view/map_text.h"
#include "wording/image_json.h"

namespace talvenrode::toolkit {
namespace {

struct ListOptions {
  std::string input;
  bool json = false;
  int image = -1;  // every image
};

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

/// One line of a disk's table, in columns as wide as their widest value.
std::string row(const std::string& slot, const std::string& name, const std::string& track,
                const std::string& offset, const std::string& size, const std::string& room,
                const std::string& grow, const std::string& readable, const std::string& state,
                const std::string& crc) {
  char line[160];
  std::snprintf(line, sizeof line, "  %4s  %-10s  %5s  %6s  %6s  %6s  %6s  %8s  %-10s  %s\n",
                slot.c_str(), name.c_str(), track.c_str(), offset.c_str(), size.c_str(),
                room.c_str(), grow.c_str(), readable.c_str(), state.c_str(), crc.c_str());
  return line;
}

/// The table of a disk's files, a row each under a row of headings.
std::string file_rows(const std::vector<FileListing>& files) {
  std::string text;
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

std::string table(const std::vector<ImageListing>& images) {
  std::string text;
  for (const ImageListing& listing : images) {
    const ImageInfo& image = listing.image;
    if (!text.empty()) text += '\n';
    text += "image " + std::to_string(image.index) + " at offset " +
            grouped(static_cast<std::uint64_t>(image.offset)) + ", " + grouped_signed(image.size) +
            (image.size == 1 ? " byte" : " bytes") + ", media 0x" +
            hex(static_cast<std::uint32_t>(image.media_type), 2) + " (" +
            d88::media_type_name(image.media_type) + ")" + ", name " +
            d88::quoted_name(image.name.c_str()) + ": ";
    if (!image.is_game_disk()) {
      text += std::string("not a disk of the game, ") + not_a_game_disk_because(image.check) + "\n";
      continue;
    }
    text += "disk " + std::to_string(image.disk_number) + " of the game, " +
            counted(listing.files.size(), "file", "files") + "\n";
    if (!listing.files.empty()) text += file_rows(listing.files);
    text += "  " + view::free_space_words(listing.free) + "\n";
  }
  return text;
}

std::string json(const std::string& input, const std::vector<ImageListing>& images,
                 const std::vector<std::string>& warnings) {
  using Json = nlohmann::ordered_json;
  Json list_of_images = Json::array();
  for (const ImageListing& listing : images) {
    const ImageInfo& image = listing.image;
    Json entry = wording::image_header_json(image, wording::HeaderJson::kList);
    Json files = Json::array();
    for (const FileListing& file : listing.files) {
      const SlotModel& slot = file.slot;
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
    entry["files"] = std::move(files);
    if (image.is_game_disk()) entry["free"] = view::free_space_json(listing.free);
    list_of_images.push_back(std::move(entry));
  }
  const Json document = {
      {"file", input}, {"images", std::move(list_of_images)}, {"warnings", warnings}};
  // The path may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int run_list(const ListOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  D88Input input(options.input);
  if (!standard_output_apart({{input.file(), "the D88 file"}}, messages)) return kExitError;
  if (!input.open(Reading::kAsNeeded, messages)) return kExitError;
  d88::D88File& d88 = input.d88();
  if (options.image >= d88.image_count()) {
    messages.error(input.shown() + " has no image " + std::to_string(options.image) + " (it has " +
                   std::to_string(d88.image_count()) + ")");
    return kExitError;
  }
  std::vector<ImageListing> images;
  const int error = read_listing(d88, images, options.image);
  if (error != 0) {
    messages.error("cannot read " + input.shown() + ": " + reason(error));
    return kExitError;
  }
  messages.print(
      out, options.json ? json(input.argument(), images, messages.warnings()) : table(images));
  return messages.failed() ? kExitError : kExitOk;
}

/// An image number as d88info takes one: a whole decimal number of one to six digits.
std::string image_number_problem(std::string& text) {
  const bool digits = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::string() : "not an image number: " + text;
}

}  // namespace

Subcommand add_list(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("list", "Show the images of a D88 file and the game's files on each");
  const auto options = std::make_shared<ListOptions>();
  command->add_option("d88file", options->input, "The D88 file, or - for standard input")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of a table");
  command->add_option("--image", options->image, "List only image N, counted from 0")
      ->type_name("N")
      ->check(CLI::Validator(image_number_problem, ""));
  command->footer(
      "room is a file's size rounded up to whole 256-byte units, what insert may write where it "
      "lies; --grow (grow_room in --json) the largest size insert --grow finds room for there, "
      "which another rule may still refuse. Both are measured where the catalogue entry puts "
      "the file, also for one that is partly or not at all readable.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_list(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
