/*
 * Renders an already computed difference between two D88 files as indented text or as a JSON
 * document, and a problem met on the way as one message. For text, diff_text takes each image's
 * header fields, files and tracks in turn; track_lines merges the sector, byte and record lists
 * with cursors that only move forward, so it needs those lists in track order. The JSON route
 * walks the same lists but keeps them as separate arrays in the order given. Nothing is compared
 * with the disks here, so what the difference leaves out stays unsaid in both forms.
 */
#include "wording/diff_words.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "d88/d88_file.h"
#include "d88/names.h"
#include "view/numbers.h"
#include "wording/image_json.h"
#include "wording/input_words.h"
#include "wording/words.h"

namespace talvenrode::wording {
namespace {

using Json = nlohmann::ordered_json;

// The text lines and the "id" of the JSON records both come from here, so a change of form reaches
// both outputs.
std::string record_id(const RecordDifference& record) {
  return hex(record.c, 2) + "/" + hex(record.h, 2) + "/" + hex(record.r, 2) + "/" +
         hex(record.n, 2);
}

/// "x -> y", or "x" when both sides say the same.
std::string change(const std::string& a, const std::string& b) {
  return a == b ? a : a + " -> " + b;
}

// The sign is split off because grouped takes an unsigned value: -4096 gives "-" and then the
// digits of 4,096, where a plain cast would give a huge number.
std::string number(std::int64_t value) {
  return value < 0 ? "-" + grouped(static_cast<std::uint64_t>(-value))
                   : grouped(static_cast<std::uint64_t>(value));
}

/// Appends "name x -> y" to `parts` when the sides differ.
void changed(std::vector<std::string>& parts, const char* name, const std::string& a,
             const std::string& b) {
  // The rendered texts are compared, not the values behind them, so a part is listed just when the
  // reader can see the two sides differ.
  if (a != b) parts.push_back(std::string(name) + " " + a + " -> " + b);
}

// The separator goes in front of a part once there is text before it, so one part stands alone and
// an empty list gives "".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// ---- Text ------------------------------------------------------------------------------

std::string disk_words(const ImageSide& side) {
  // The disk number is shown for a disk of the game alone; for another image the outcome of its
  // check supplies the reason instead.
  if (side.is_game_disk()) return "disk " + std::to_string(side.disk_number) + " of the game";
  return std::string("not a disk of the game (") + not_a_game_disk_because(side.check) + ")";
}

// Prints both sides without testing whether they differ, unlike changed(): the caller passes the
// fields the comparison has already listed. A new HeaderField needs a case here and in field_key,
// or it comes out as an empty line and an empty key.
std::string field_line(HeaderField field, const ImageSide& a, const ImageSide& b) {
  switch (field) {
    case HeaderField::kName:
      // The names go in as C strings, so what is quoted ends at the first zero byte.
      return "name " + d88::quoted_name(a.name.c_str()) + " -> " + d88::quoted_name(b.name.c_str());
    case HeaderField::kWriteProtect:
      return "write-protect " + byte_hex(a.write_protect) + " -> " + byte_hex(b.write_protect);
    case HeaderField::kMediaType:
      return "media " + byte_hex(a.media_type) + " (" + d88::media_type_name(a.media_type) +
             ") -> " + byte_hex(b.media_type) + " (" + d88::media_type_name(b.media_type) + ")";
    case HeaderField::kSize:
      return "size " + number(a.size) + " -> " + number(b.size);
    case HeaderField::kDisk:
      return disk_words(a) + " -> " + disk_words(b);
  }
  return "";
}

// A side that is not `written` has no checksum to show: "-" here, null in file_side_json.
std::string crc_text(const FileSide& file) { return file.written ? hex(file.crc32, 8) : "-"; }

std::string place(const FileSide& file) {
  return "track " + std::to_string(file.entry.start_track) + " offset " +
         number(file.entry.start_offset);
}

// Expects at least one side to be used. With both used, each part passes through change(), so what
// is equal is said once: sizes 4096 and 5000 at one same place give "size 4,096 -> 5,000", then
// the checksums, then that place a single time.
std::string file_line(const FileDifference& file, const DiffSides& sides) {
  if (!file.a.used || !file.b.used) {
    // The name, size and place must come from the side in use, since the unused one describes no
    // file.
    const FileSide& side = file.a.used ? file.a : file.b;
    return side.name + ": only in " + (file.a.used ? sides.a : sides.b) + " (size " +
           number(side.entry.size) + ", crc32 " + crc_text(side) + ", " + place(side) + ")";
  }
  return change(file.a.name, file.b.name) + ": size " +
         change(number(file.a.entry.size), number(file.b.entry.size)) + ", crc32 " +
         change(crc_text(file.a), crc_text(file.b)) + ", " + change(place(file.a), place(file.b));
}

std::string sector_line(const SectorDifference& sector, const DiffSides& sides) {
  std::string text =
      "track " + std::to_string(sector.track) + " sector " + std::to_string(sector.sector) + ": ";
  // With the sector on one side alone there are no pairs of values to set against each other, so
  // the line ends with the side that has it.
  if (sector.a.found != sector.b.found) {
    return text + "only in " + (sector.a.found ? sides.a : sides.b);
  }
  std::vector<std::string> parts;
  changed(parts, "length", number(sector.a.length), number(sector.b.length));
  changed(parts, "present", number(sector.a.present), number(sector.b.present));
  changed(parts, "density", byte_hex(sector.a.density), byte_hex(sector.b.density));
  changed(parts, "deleted", byte_hex(sector.a.deleted), byte_hex(sector.b.deleted));
  changed(parts, "status", byte_hex(sector.a.status), byte_hex(sector.b.status));
  return text + joined(parts);
}

std::string byte_line(const ByteDifference& bytes) {
  // The range is shown with its last byte included, hence the minus one: offset 16 with length 4
  // reads "bytes 16-19 differ", and length 1 reads "byte 16 differs".
  const int last = bytes.offset + bytes.length - 1;
  return "track " + std::to_string(bytes.track) + " sector " + std::to_string(bytes.sector) + ": " +
         (bytes.length == 1 ? "byte " + number(bytes.offset) + " differs"
                            : "bytes " + number(bytes.offset) + "-" + number(last) + " differ");
}

// Several records of a track may share one id, and `occurrence` counts them from 0. The first goes
// unmarked and the next ones are numbered as people count: occurrence 1 is shown as " (#2)".
std::string record_line(const RecordDifference& record, const DiffSides& sides) {
  std::string text = "track " + std::to_string(record.track) + " sector " + record_id(record) +
                     (record.occurrence > 0 ? " (#" + std::to_string(record.occurrence + 1) + ")"
                                            : std::string()) +
                     ": ";
  if (!record.a.present || !record.b.present) {
    return text + "only in " + (record.a.present ? sides.a : sides.b);
  }
  const d88::RecordInfo& a = record.a.record;
  const d88::RecordInfo& b = record.b.record;
  std::vector<std::string> parts;
  changed(parts, "count", number(a.count), number(b.count));
  changed(parts, "density", byte_hex(a.density), byte_hex(b.density));
  changed(parts, "deleted", byte_hex(a.deleted), byte_hex(b.deleted));
  changed(parts, "status", byte_hex(a.status), byte_hex(b.status));
  changed(parts, "length", number(a.length), number(b.length));
  changed(parts, "present", number(a.present), number(b.present));
  // The differing data has no short value to print on each side, so a fixed phrase stands for it;
  // without it, a record whose data alone differs would end in a bare colon.
  if (record.data_differs) parts.push_back("data differ");
  return text + joined(parts);
}

/// The lines about tracks, in track order: each track's data sectors, their bytes, and
/// its other records.
std::vector<std::string> track_lines(const ImageDifference& image, const DiffSides& sides) {
  std::vector<std::string> lines;
  // One cursor each for sectors, bytes and records, never reset between tracks. An entry that is
  // out of track or sector order, or whose sector number is not 1 to 5, would stop its cursor, and
  // that entry and those behind it would be missing from the text.
  std::size_t s = 0, b = 0, r = 0;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    // Within a track, a sector's own line comes before the lines of its bytes, and the records
    // follow after all five sectors.
    for (int sector = 1; sector <= 5; ++sector) {
      for (; s < image.sectors.size() && image.sectors[s].track == t &&
             image.sectors[s].sector == sector;
           ++s) {
        lines.push_back(sector_line(image.sectors[s], sides));
      }
      for (; b < image.bytes.size() && image.bytes[b].track == t && image.bytes[b].sector == sector;
           ++b) {
        lines.push_back(byte_line(image.bytes[b]));
      }
    }
    // Records are matched by track alone, so they keep the order they have in the list.
    for (; r < image.records.size() && image.records[r].track == t; ++r) {
      lines.push_back(record_line(image.records[r], sides));
    }
  }
  return lines;
}

}  // namespace

// Gives one sentence when the files differ just in how they are stored, otherwise a heading for
// each listed image with its lines below. With no images listed the result is an empty string.
std::string diff_text(const D88Difference& difference, const DiffSides& sides) {
  if (difference.stored_differently()) {
    return sides.a + " and " + sides.b + " hold the same disks, stored differently\n";
  }
  std::string text;
  for (const ImageDifference& image : difference.images) {
    // An image missing from the first file takes its heading from the second, so the name shown is
    // that of an image which exists.
    const ImageSide& named = image.a.present ? image.a : image.b;
    text += "image " + std::to_string(image.index) + " " + d88::quoted_name(named.name.c_str());
    // An image on one side has nothing to be compared with, so its heading is its whole entry and
    // the detail below is skipped.
    if (!image.a.present || !image.b.present) {
      text += ": only in " + (image.a.present ? sides.a : sides.b) + "\n";
      continue;
    }
    text += ":\n";
    // The lines are gathered first so that the indent and the line end are added in one place for
    // all kinds.
    std::vector<std::string> lines;
    for (const HeaderField field : image.fields)
      lines.push_back(field_line(field, image.a, image.b));
    for (const FileDifference& file : image.files) lines.push_back(file_line(file, sides));
    for (const std::string& line : track_lines(image, sides)) lines.push_back(line);
    // A negative cut_off_track means no track was left out. Otherwise the note covers that track
    // through the last, so that silence about them is not read as equality.
    if (image.cut_off_track >= 0) {
      lines.push_back("tracks " + std::to_string(image.cut_off_track) + " to " +
                      std::to_string(d88::kTrackCount - 1) +
                      ": not compared, their records run on past what a disk holds");
    }
    for (const std::string& line : lines) text += "  " + line + "\n";
  }
  return text;
}

// ---- JSON ------------------------------------------------------------------------------

namespace {

// These words are values that readers of the JSON "fields" array may match on, so they are kept
// apart from the wording of field_line.
const char* field_key(HeaderField field) {
  switch (field) {
    case HeaderField::kName:
      return "name";
    case HeaderField::kWriteProtect:
      return "write-protect";
    case HeaderField::kMediaType:
      return "media";
    case HeaderField::kSize:
      return "size";
    case HeaderField::kDisk:
      return "disk";
  }
  return "";
}

// An absent image is null, so a reader can tell it from an image that has an empty name.
Json image_side_json(const ImageSide& side) {
  if (!side.present) return nullptr;
  return wording::image_header_json(side, wording::HeaderJson::kDiff);
}

Json file_side_json(const FileSide& file) {
  if (!file.used) return nullptr;
  return {{"name", file.name},
          {"track", file.entry.start_track},
          {"offset", file.entry.start_offset},
          {"size", file.entry.size},
          {"crc32", file.written ? Json(hex(file.crc32, 8)) : Json(nullptr)}};
}

// Unlike the image, file and record sides, a missing sector is an object with "found" false rather
// than null, so "found" can be read on either side without a null test.
Json sector_side_json(const SectorSide& sector) {
  if (!sector.found) return {{"found", false}};
  return {{"found", true},
          {"length", sector.length},
          {"present", sector.present},
          {"density", sector.density},
          {"deleted", sector.deleted},
          {"status", sector.status}};
}

// The values are plain numbers, where the text shows some as hex. Whether the data differs is not
// a property of one side, so image_json puts it beside "a" and "b".
Json record_side_json(const RecordSide& side) {
  if (!side.present) return nullptr;
  const d88::RecordInfo& record = side.record;
  return {{"count", record.count},   {"density", record.density}, {"deleted", record.deleted},
          {"status", record.status}, {"length", record.length},   {"present", record.present}};
}

// Each list starts as an explicit array, so one with no entries is written as [] and its key is
// still there. A negative cut_off_track becomes null, which keeps the marker value out of the
// document.
Json image_json(const ImageDifference& image) {
  Json fields = Json::array();
  for (const HeaderField field : image.fields) fields.push_back(field_key(field));
  Json files = Json::array();
  for (const FileDifference& file : image.files) {
    files.push_back(
        {{"slot", file.slot}, {"a", file_side_json(file.a)}, {"b", file_side_json(file.b)}});
  }
  Json sectors = Json::array();
  for (const SectorDifference& sector : image.sectors) {
    sectors.push_back({{"track", sector.track},
                       {"sector", sector.sector},
                       {"a", sector_side_json(sector.a)},
                       {"b", sector_side_json(sector.b)}});
  }
  Json bytes = Json::array();
  for (const ByteDifference& range : image.bytes) {
    bytes.push_back({{"track", range.track},
                     {"sector", range.sector},
                     {"offset", range.offset},
                     {"length", range.length}});
  }
  Json records = Json::array();
  for (const RecordDifference& record : image.records) {
    records.push_back({{"track", record.track},
                       {"id", record_id(record)},
                       {"occurrence", record.occurrence},
                       {"a", record_side_json(record.a)},
                       {"b", record_side_json(record.b)},
                       {"data_differs", record.data_differs}});
  }
  return {{"index", image.index},
          {"a", image_side_json(image.a)},
          {"b", image_side_json(image.b)},
          {"fields", std::move(fields)},
          {"files", std::move(files)},
          {"sectors", std::move(sectors)},
          {"bytes", std::move(bytes)},
          {"records", std::move(records)},
          {"cut_off_track", image.cut_off_track >= 0 ? Json(image.cut_off_track) : Json(nullptr)}};
}

}  // namespace

// "images" is present even when nothing differs, and the two flags let a reader tell equal files
// from files that are merely stored differently without looking into it.
std::string diff_json(const std::string& a, const std::string& b, const D88Difference& difference) {
  Json images = Json::array();
  for (const ImageDifference& image : difference.images) images.push_back(image_json(image));
  const Json document = {{"a", a},
                         {"b", b},
                         {"same", difference.same},
                         {"stored_differently", difference.stored_differently()},
                         {"images", std::move(images)}};
  // The paths may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// An input problem is worded by input_words, as for other commands. What remains is taken to be a
// CompareProblem: std::get throws on another alternative, so a type added to the variant needs its
// own test before that line.
std::string diff_problem_words(const commands::DiffProblem& problem) {
  if (const auto* input = std::get_if<commands::InputProblem>(&problem)) return input_words(*input);
  const commands::CompareProblem& compare = std::get<commands::CompareProblem>(problem);
  switch (compare.fault) {
    case commands::CompareFault::kBothStandardInput:
      return "cannot read standard input for both D88 files; name one of them by its path";
    // Leaves the switch for the closing message, the one that gives the system's reason.
    case commands::CompareFault::kCannotCompare:
      break;
  }
  return "cannot compare " + compare.a + " and " + compare.b + ": " + reason(compare.error);
}

}  // namespace talvenrode::wording
