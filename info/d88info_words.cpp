/*
 * Builds the text d88info prints as constants and returned strings, and writes none of it itself.
 * Listing lines and the usage, help and version texts carry their own newline; messages do not,
 * because the caller puts the program name before them and the newline after.
 */
#include "info/d88info_words.h"

#include <cstring>

#include "d88/names.h"
#include "view/numbers.h"

namespace d88info {
namespace {

using talvenrode::commands::InputFault;
using talvenrode::commands::InputProblem;
using talvenrode::commands::ListingCut;

// The mask keeps the low byte alone, so a media type of -1, cast to unsigned by image_line, is
// shown from 0xFF.
std::string hex_byte(unsigned value) { return talvenrode::hex(value & 0xFFu, 2); }

// Reads four bytes at `id` with no length check, so the caller must supply at least that many.
std::string sector_id(const std::uint8_t* id) {
  return hex_byte(id[0]) + '/' + hex_byte(id[1]) + '/' + hex_byte(id[2]) + '/' + hex_byte(id[3]);
}

std::string input_words(const InputProblem& problem, const std::string& file) {
  const std::string header = std::to_string(d88::kImageHeaderSize);
  switch (problem.fault) {
    case InputFault::kCannotOpen:
      return "cannot open " + file + ": " + std::strerror(problem.error);
    case InputFault::kShorterThanHeader:
      return file + " is not a D88 file: it is shorter than one image header (" + header +
             " bytes)";
    case InputFault::kFirstImageTooSmall:
      return file + " is not a D88 file: its first image records a size of " +
             std::to_string(problem.recorded) + " bytes, less than one image header (" + header +
             " bytes)";
    // `held` counts bytes from the image's start, not the file's: an image at offset 1000 in a
    // file of 5000 bytes has at most 4000.
    case InputFault::kCutShort:
      return file + ": image " + std::to_string(problem.image) + " is cut short: it records " +
             std::to_string(problem.recorded) + " bytes, and the file holds " +
             std::to_string(problem.held) + " from its start";
    case InputFault::kImagesPastLimit:
      return file + " holds more than " + std::to_string(d88::kMaxImages) +
             " images; those past the " + std::to_string(d88::kMaxImages) + "th are not read";
    // Here `held` is a number of images, not bytes. Numbering starts at 0, so asking for image 2
    // of a file with two gives "has no image 2 (it has 2)".
    case InputFault::kNoSuchImage:
      return file + " has no image " + std::to_string(problem.image) + " (it has " +
             std::to_string(problem.held) + ")";
    case InputFault::kCannotRead:
      return "cannot read " + file + ": " + std::strerror(problem.error);
    case InputFault::kIsDirectory:
    case InputFault::kIsTerminal:
    case InputFault::kTooMuchTrailing:
      break;  // a file read where it lies meets none of these
  }
  // The faults that break out of the switch end here, with no reason given because problem.error
  // is not consulted for them.
  return "cannot read " + file;
}

}  // namespace

const char kUsage[] = "Usage: d88info <d88file> [image [track]]\n";
// The first line repeats kUsage and the track range is written out, so both need changing by hand
// if the syntax or d88::kTrackCount changes.
const char kHelp[] =
    "Usage: d88info <d88file> [image [track]]\n"
    "Shows what a D88 disk image file holds, one line of key=value fields per item.\n"
    "\n"
    "  d88info <d88file>                  one line per image\n"
    "  d88info <d88file> <image>          one line per present track of the image\n"
    "  d88info <d88file> <image> <track>  one line per sector record of the track\n"
    "\n"
    "Images are counted from 0; a track is an index of the track table, 0 to 163.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             take every argument after it as given, even one that starts with -\n"
    "\n"
    "Run 'man d88info' for the fields of each line, the messages and the exit statuses.\n";
// TALVENRODE_VERSION has to expand to a string literal, as it is joined to its neighbours at
// compile time.
const char kVersion[] = "d88info " TALVENRODE_VERSION
                        "\n"
                        "MIT License: see the LICENSE file that comes with talvenrode-extract.\n";

// The name is passed as a C string, so it ends at its first NUL.
std::string image_line(const talvenrode::ImageHeader& image) {
  return "image=" + std::to_string(image.index) + " offset=" + std::to_string(image.offset) +
         " size=" + std::to_string(image.size) + " media=0x" +
         hex_byte(static_cast<unsigned>(image.media_type)) +
         " type=" + d88::media_type_name(image.media_type) +
         " name=" + d88::quoted_name(image.name.c_str()) + "\n";
}

// `ids` stands last because its value contains the spaces that separate fields elsewhere. A track
// without records ends in "records=0 ids=".
std::string track_line(const talvenrode::commands::TrackIds& track) {
  std::string line = "track=" + std::to_string(track.track) +
                     " offset=" + std::to_string(track.offset) +
                     " records=" + std::to_string(track.ids.size()) + " ids=";
  for (std::size_t i = 0; i < track.ids.size(); ++i) {
    if (i > 0) line += ' ';
    line += sector_id(track.ids[i].data());
  }
  return line + "\n";
}

// record.offset counts from the start of the file, and the line shows it from the start of the
// image: a record at 1688 in an image at 1000 prints offset=688.
std::string record_line(int index, std::int64_t image_offset, const d88::RecordInfo& record) {
  const std::uint8_t id[4] = {record.c, record.h, record.r, record.n};
  return "record=" + std::to_string(index) +
         " offset=" + std::to_string(record.offset - image_offset) + " id=" + sector_id(id) +
         " count=" + std::to_string(record.count) + " density=0x" + hex_byte(record.density) +
         " deleted=0x" + hex_byte(record.deleted) + " status=0x" + hex_byte(record.status) +
         " length=" + std::to_string(record.length) + " present=" + std::to_string(record.present) +
         "\n";
}

std::string problem_words(const talvenrode::commands::ImageInfoProblem& problem,
                          const std::string& file) {
  if (const auto* cut = std::get_if<ListingCut>(&problem)) {
    return file + ": listing of image " + std::to_string(cut->image) + " cut off after " +
           std::to_string(cut->records) + " records";
  }
  // std::get throws if the variant holds another type, so a new kind of problem needs its own
  // branch above.
  return input_words(std::get<InputProblem>(problem), file);
}

std::string unknown_option(const std::string& option) { return "unknown option: " + option; }

std::string not_an_image_number(const std::string& text) { return "not an image number: " + text; }

// Also used for text that is no number at all, since the caller's parse gives -1 for it. The upper
// bound shown is the last index the caller accepts.
std::string not_a_track_number(const std::string& text) {
  return "not a track number (0 to " + std::to_string(d88::kTrackCount - 1) + "): " + text;
}

std::string standard_output_is_the_file() {
  return "will not overwrite standard output: it is the D88 file being read";
}

std::string cannot_write_standard_output(int error) {
  // The std::string comes first because two C strings cannot be joined with +.
  return std::string("cannot write standard output: ") + std::strerror(error);
}

}  // namespace d88info
