#include "game_patch/manifest.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/layout.h"
#include "view/numbers.h"
#include "wording/image_json.h"

namespace talvenrode {
namespace {

using Json = nlohmann::ordered_json;

// The manifest nests four levels deep (images, an image, its kept files, a kept file; or
// files, a file, its sides); anything deeper is refused while it is parsed, before it
// costs anything.
constexpr int kMostDepth = 5;

static_assert(kMostManifestFiles == static_cast<std::size_t>(d88::kMaxImages) * kSlotCount);

// The most JSON values a manifest holds: the document with its format, version, source
// and target and the two arrays; an image with its 10 fields at most; a file with its
// image, slot and name and two sides of 4 fields.
constexpr std::size_t kImageValues = 1 + 10;
constexpr std::size_t kFileValues = 1 + 3 + 2 * (1 + 4);
constexpr std::size_t kMostValues =
    11 + d88::kMaxImages * kImageValues + kMostManifestFiles * kFileValues;

/// A side of a listed file; with its place unless `other`, the other side, has the same.
Json side_json(const SlotSide& side, const SlotSide& other) {
  // An unused side becomes JSON null, which read_side takes back as unused.
  if (!side.used) return nullptr;
  Json json = Json::object();
  if (!other.used || !side.same_place(other)) {
    json["track"] = side.entry.start_track;
    json["offset"] = side.entry.start_offset;
  }
  json["size"] = side.entry.size;
  // A side that is not `written` gets a null rather than no key, so the reader can tell it from a
  // missing value.
  json["crc32"] = side.written ? Json(hex32(side.crc32)) : Json(nullptr);
  return json;
}

Json image_json(const ManifestImage& image) {
  const ImageHeader& header = image.header;
  Json json = wording::image_header_json(header, wording::HeaderJson::kManifest);
  if (header.is_game_disk()) {
    json["kept_files_crc32"] = hex32(image.kept_files_crc);
    if (image.has_kept_files) {
      Json kept = Json::array();
      for (const KeptFile& file : image.kept_files) {
        Json entry = Json::object();
        entry["slot"] = file.slot;
        entry["size"] = file.size;
        entry["crc32"] = file.written ? Json(hex32(file.crc32)) : Json(nullptr);
        kept.push_back(std::move(entry));
      }
      json["kept_files"] = std::move(kept);
    }
  }
  json["rest_crc32"] = hex32(image.rest_crc);
  return json;
}

// ---- Reading ---------------------------------------------------------------------------

struct Unreadable {
  std::string why;
};

/// "32,768", as the messages give figures.
std::string grouped(std::size_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

/// Counts the values of a JSON text in one pass over its bytes, building nothing: every
/// object, array, string that is not a key, and other token, as a parser's events would
/// count them; and the elements of the arrays of the top-level keys "files" and "images".
/// Says why, as soon as there are more than a manifest holds; a text that is not JSON is
/// counted as far as it goes, for the parser to refuse.
class ValueCount {
 public:
  bool within(const std::string& text, std::string& why) {
    for (const char c : text) {
      if (too_deep_) return true;
      if (in_string_) {
        string_byte(c);
      } else if (!structural(c, why)) {
        return false;
      }
    }
    return true;
  }

  /// Whether a value or key lies deeper than a manifest nests, where the scan stopped.
  bool too_deep() const { return too_deep_; }

 private:
  // A text nested deeper than this is left to the parser, which refuses it.
  static constexpr std::size_t kMostTracked = 64;

  void string_byte(char c) {
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
      return;
    }
    if (reading_key_ && key_.size() <= 8) key_ += c;
  }

  /// Takes `c` outside a string; false, saying why, past a manifest's counts.
  bool structural(char c, std::string& why) {
    const bool token_byte = c != '"' && c != '{' && c != '[' && c != '}' && c != ']' && c != ':' &&
                            c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r';
    if (!token_byte) in_token_ = false;
    switch (c) {
      case '"':
        in_string_ = true;
        reading_key_ = in_object() && expect_key_;
        if (reading_key_) {
          if (depth_ > static_cast<std::size_t>(kMostDepth)) too_deep_ = true;
          if (depth_ == 1) key_.clear();
          reading_key_ = depth_ == 1;
          return true;
        }
        return value(why);
      case '{':
      case '[':
        if (!value(why)) return false;
        if (depth_ < kMostTracked) objects_[depth_] = c == '{';
        ++depth_;
        expect_key_ = c == '{';
        return true;
      case '}':
      case ']':
        if (depth_ > 0) --depth_;
        expect_key_ = false;
        return true;
      case ':':
        expect_key_ = false;
        return true;
      case ',':
        expect_key_ = in_object();
        return true;
      default:
        if (!token_byte || in_token_) return true;
        in_token_ = true;
        return value(why);
    }
  }

  bool in_object() const { return depth_ > 0 && depth_ <= kMostTracked && objects_[depth_ - 1]; }

  bool value(std::string& why) {
    if (depth_ > static_cast<std::size_t>(kMostDepth)) too_deep_ = true;
    if (++values_ > kMostValues) {
      why = "it holds more values than a manifest of " + grouped(kMostManifestFiles) + " files";
      return false;
    }
    // An element of the array of a top-level key.
    if (depth_ == 2 && key_ == "files" && ++files_ > kMostManifestFiles) {
      why = "it lists more than the " + grouped(kMostManifestFiles) +
            " files that 64 disk images of 512 files hold";
      return false;
    }
    if (depth_ == 2 && key_ == "images" && ++images_ > static_cast<std::size_t>(d88::kMaxImages)) {
      why =
          "it lists more than the " + std::to_string(d88::kMaxImages) + " images a D88 file holds";
      return false;
    }
    return true;
  }

  std::size_t depth_ = 0;
  bool objects_[kMostTracked] = {};  // whether the container at each depth is an object
  bool in_string_ = false, escaped_ = false, in_token_ = false, too_deep_ = false;
  bool expect_key_ = false, reading_key_ = false;
  std::string key_;  // the last key of the document's own object, up to 9 bytes
  std::size_t values_ = 0, files_ = 0, images_ = 0;
};

/// Reads the values of one JSON object, each checked as the format says, or throws
/// Unreadable naming the value at fault by its path: "files[3].after.size".
class Fields {
 public:
  // An empty path stands for the outermost object, and messages then name a key without a dot
  // before it.
  Fields(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
    if (!json.is_object())
      fail(path_.empty() ? "it is not an object" : path_ + " is not an object");
  }

  // Keys that nobody asks for are not noticed, so an unknown key does not make a manifest
  // unreadable.
  const Json& at(const char* key) const {
    const auto found = json_.find(key);
    if (found == json_.end()) fail(name(key) + " is missing");
    return *found;
  }
  // `most` must not be negative, as it is cast to unsigned for the first comparison.
  std::int64_t integer(const char* key, std::int64_t least, std::int64_t most) const {
    const Json& value = at(key);
    std::int64_t number = 0;
    if (value.is_number_unsigned()) {
      const auto unsigned_value = value.get<std::uint64_t>();
      // The parser stores whole numbers without a minus sign as unsigned. Converted unchecked,
      // 18446744073709551615 would become -1 and pass for an image's size, whose range includes
      // negatives.
      if (unsigned_value > static_cast<std::uint64_t>(most)) out_of_range(key, least, most);
      number = static_cast<std::int64_t>(unsigned_value);
    } else if (value.is_number_integer()) {
      number = value.get<std::int64_t>();
    } else {
      // Also where a number with a fraction or an exponent ends, even 3.0.
      out_of_range(key, least, most);
    }
    if (number < least || number > most) out_of_range(key, least, most);
    return number;
  }
  std::uint64_t size(const char* key) const {
    const Json& value = at(key);
    // Being stored as unsigned is the whole test: it refuses -1, 1.0 and numbers too large for 64
    // bits, which the parser keeps as floating point.
    if (!value.is_number_unsigned()) fail(name(key) + " is not a size in bytes");
    return value.get<std::uint64_t>();
  }
  bool flag(const char* key) const {
    const Json& value = at(key);
    if (!value.is_boolean()) fail(name(key) + " is not true or false");
    return value.get<bool>();
  }
  std::uint32_t crc(const char* key) const {
    const Json& value = at(key);
    const std::string* text = value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
    std::uint32_t crc = 0;
    // The length is tested before the digits because hex_digits does not limit it.
    if (text == nullptr || text->size() != 8 || !hex_digits(*text, crc)) {
      fail(name(key) + " is not a CRC-32 of 8 lowercase hexadecimal digits");
    }
    return crc;
  }
  // The reference points into the parsed document and is valid only as long as that is.
  const std::string& text(const char* key) const {
    const Json& value = at(key);
    if (!value.is_string()) fail(name(key) + " is not a string");
    return *value.get_ptr<const std::string*>();
  }
  std::string name(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  [[noreturn]] void fail(const std::string& why) const { throw Unreadable{why}; }

  // Does not check the length: an empty text gives 0 and true, and beyond eight digits the first
  // ones are shifted out. Callers must check it. "1f" gives 1, then 1 * 16 + 15 = 31; upper-case
  // digits are refused.
  static bool hex_digits(const std::string& text, std::uint32_t& value) {
    value = 0;
    for (const char c : text) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

 private:
  [[noreturn]] void out_of_range(const char* key, std::int64_t least, std::int64_t most) const {
    fail(name(key) + " is not a whole number from " + std::to_string(least) + " to " +
         std::to_string(most));
  }

  // Held by reference, so the JSON must outlive this object. Nested Fields point into the one
  // document that read_manifest holds.
  const Json& json_;
  std::string path_;
};

std::string name_bytes(const Fields& fields, const char* key) {
  const std::string& hex = fields.text(key);
  // Two digits make a byte, so an odd count cannot be a name.
  if (hex.size() % 2 != 0 || hex.size() > 2 * d88::kNameLength) {
    fields.fail(fields.name(key) + " is not the hexadecimal bytes of a name of at most " +
                std::to_string(d88::kNameLength));
  }
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    std::uint32_t byte = 0;
    // A zero byte ends the name in a D88 header, so a name cannot contain one.
    if (!Fields::hex_digits(hex.substr(at, 2), byte) || byte == 0) {
      fields.fail(fields.name(key) + " is not the hexadecimal bytes of a name");
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

/// The kept files of a disk of the game, in a manifest of version 2: slots in order.
std::vector<KeptFile> read_kept_files(const Fields& image) {
  const Json& list = image.at("kept_files");
  if (!list.is_array()) image.fail(image.name("kept_files") + " is not an array");
  std::vector<KeptFile> kept;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Fields fields(list[i], image.name("kept_files") + "[" + std::to_string(i) + "]");
    KeptFile file;
    file.slot = static_cast<int>(fields.integer("slot", 0, kSlotCount - 1));
    if (!kept.empty() && file.slot <= kept.back().slot) {
      fields.fail(fields.name("slot") + " does not follow the slot before it");
    }
    file.size = static_cast<int>(fields.integer("size", 1, 0xFFFF));
    file.written = !fields.at("crc32").is_null();
    if (file.written) file.crc32 = fields.crc("crc32");
    kept.push_back(file);
  }
  return kept;
}

ManifestImage read_image(const Json& json, std::size_t position, std::int64_t version) {
  const Fields fields(json, "images[" + std::to_string(position) + "]");
  ManifestImage image;
  ImageHeader& header = image.header;
  header.index = static_cast<int>(fields.integer("index", 0, d88::kMaxImages - 1));
  if (static_cast<std::size_t>(header.index) != position) {
    fields.fail(fields.name("index") + " is not " + std::to_string(position));
  }
  header.offset = fields.integer("offset", 0, std::numeric_limits<std::int64_t>::max());
  header.size = static_cast<std::int32_t>(fields.integer(
      "size", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  header.media_type = static_cast<int>(fields.integer("media", 0, 255));
  header.write_protect = static_cast<int>(fields.integer("write_protect", 0, 255));
  header.name = name_bytes(fields, "name_hex");
  if (fields.flag("game_disk")) {
    header.check = DiskCheck::kGameDisk;
    header.disk_number = static_cast<int>(fields.integer("disk_number", 0, 255));
    image.kept_files_crc = fields.crc("kept_files_crc32");
    image.has_kept_files = version >= 2;
    if (image.has_kept_files) image.kept_files = read_kept_files(fields);
  } else {
    const std::string& why = fields.text("why");
    if (why == wording::why_key(DiskCheck::kLabelDiffers)) {
      header.check = DiskCheck::kLabelDiffers;
    } else if (why == wording::why_key(DiskCheck::kCatalogueUnreadable)) {
      header.check = DiskCheck::kCatalogueUnreadable;
    } else {
      fields.fail(fields.name("why") +
                  " is neither \"label differs\" nor \"catalogue unreadable\"");
    }
  }
  image.rest_crc = fields.crc("rest_crc32");
  return image;
}

/// One side of a listed file; `placed` says whether it gives its place.
SlotSide read_side(const Json& json, const std::string& path, bool& placed) {
  SlotSide side;
  placed = false;
  if (json.is_null()) return side;
  const Fields fields(json, path);
  side.used = true;
  // Either key alone counts as giving a place, and both are then required, so half a place is an
  // error rather than being ignored.
  placed = json.contains("track") || json.contains("offset");
  if (placed) {
    side.entry.start_track = static_cast<int>(fields.integer("track", 0, 255));
    const auto offset = static_cast<int>(fields.integer("offset", 0, 255 * kUnit));
    if (offset % kUnit != 0) fields.fail(fields.name("offset") + " is not a multiple of 256");
    side.entry.start_offset = offset;
  }
  side.entry.size = static_cast<int>(fields.integer("size", 1, 0xFFFF));
  // at() makes a missing crc32 an error, while an explicit null means the side is not written and
  // leaves the checksum at its default.
  side.written = !fields.at("crc32").is_null();
  if (side.written) side.crc32 = fields.crc("crc32");
  return side;
}

ManifestFile read_file(const Json& json, std::size_t position) {
  const std::string path = "files[" + std::to_string(position) + "]";
  const Fields fields(json, path);
  ManifestFile file;
  file.image = static_cast<int>(fields.integer("image", 0, d88::kMaxImages - 1));
  file.slot = static_cast<int>(fields.integer("slot", 0, kSlotCount - 1));
  file.name = fields.text("name");
  const int named_slot = slot_of_output_name(file.name);
  if (named_slot < 0) fields.fail(fields.name("name") + " is not a file's name");
  if (named_slot != file.slot) fields.fail(fields.name("name") + " is the name of another slot");
  bool before_placed = false, after_placed = false;
  file.before = read_side(fields.at("before"), path + ".before", before_placed);
  file.after = read_side(fields.at("after"), path + ".after", after_placed);
  if (!file.before.used && !file.after.used) {
    fields.fail(path + " has neither a before nor an after");
  }
  // Both sides say where the file lies, or neither does, when it stays where it is; a
  // side alone says it always.
  const bool both = file.before.used && file.after.used;
  if (both ? before_placed != after_placed : !(before_placed || after_placed)) {
    fields.fail(path +
                (both ? " gives the place of one side only" : " does not say where it lies"));
  }
  if (both && before_placed && file.before.same_place(file.after)) {
    fields.fail(path + " gives the same place twice");
  }
  file.placed = before_placed || after_placed;
  if (json.contains("lands_on")) {
    const Fields lands_on(fields.at("lands_on"), path + ".lands_on");
    file.lands_on.recorded = true;
    file.lands_on.size = static_cast<std::uint64_t>(lands_on.integer("size", 0, kMaxFileSize));
    file.lands_on.crc32 = lands_on.crc("crc32");
  }
  return file;
}

const Json& array_at(const Fields& fields, const char* key) {
  const Json& value = fields.at(key);
  if (!value.is_array()) fields.fail(fields.name(key) + " is not an array");
  return value;
}

Manifest read_fields(const Fields& fields, std::int64_t version) {
  Manifest manifest;
  const Fields source(fields.at("source"), "source");
  manifest.source_size = source.size("size");
  manifest.source_crc = source.crc("crc32");
  const Fields target(fields.at("target"), "target");
  manifest.target_size = target.size("size");
  manifest.target_crc = target.crc("crc32");
  // Each image's index is its place, below 64, and the files follow each other by image
  // and slot: neither list can be longer than a D88 file's images and slots.
  const Json& images = array_at(fields, "images");
  for (std::size_t i = 0; i < images.size(); ++i)
    manifest.images.push_back(read_image(images[i], i, version));
  const Json& files = array_at(fields, "files");
  for (std::size_t i = 0; i < files.size(); ++i) {
    ManifestFile file = read_file(files[i], i);
    if (!manifest.files.empty()) {
      const ManifestFile& last = manifest.files.back();
      if (file.image < last.image || (file.image == last.image && file.slot <= last.slot)) {
        fields.fail("files[" + std::to_string(i) + "] does not follow files[" +
                    std::to_string(i - 1) + "] by image and slot");
      }
    }
    manifest.files.push_back(std::move(file));
  }
  return manifest;
}

}  // namespace

std::string ManifestFile::path() const { return image_directory_name(image) + "/" + name; }

std::string manifest_text(const Manifest& manifest) {
  Json json = Json::object();
  json["format"] = kManifestFormat;
  json["version"] = kManifestVersion;
  json["source"] = Json::object();
  json["source"]["size"] = manifest.source_size;
  json["source"]["crc32"] = hex32(manifest.source_crc);
  json["target"] = Json::object();
  json["target"]["size"] = manifest.target_size;
  json["target"]["crc32"] = hex32(manifest.target_crc);
  Json images = Json::array();
  for (const ManifestImage& image : manifest.images) images.push_back(image_json(image));
  json["images"] = std::move(images);
  Json files = Json::array();
  for (const ManifestFile& file : manifest.files) {
    Json entry = Json::object();
    entry["image"] = file.image;
    entry["slot"] = file.slot;
    entry["name"] = file.name;
    entry["before"] = side_json(file.before, file.after);
    entry["after"] = side_json(file.after, file.before);
    if (file.lands_on.recorded) {
      entry["lands_on"] = Json::object();
      entry["lands_on"]["size"] = file.lands_on.size;
      entry["lands_on"]["crc32"] = hex32(file.lands_on.crc32);
    }
    files.push_back(std::move(entry));
  }
  json["files"] = std::move(files);
  return json.dump();
}

namespace {

/// Why `metadata` is set aside unparsed, or ""; and whether it nests deeper than a manifest.
std::string scan_manifest(const std::string& metadata, bool& too_deep) {
  std::string why;
  too_deep = false;
  if (metadata.size() > kMostManifestSize) {
    why = "its " + grouped(metadata.size()) + " bytes are more than the " +
          grouped(kMostManifestSize) + " of any manifest";
  } else {
    ValueCount count;
    count.within(metadata, why);
    too_deep = count.too_deep();
  }
  return why;
}

}  // namespace

std::string manifest_excess(const std::string& metadata) {
  bool too_deep = false;
  return scan_manifest(metadata, too_deep);
}

ManifestReading read_manifest(const std::string& metadata) {
  ManifestReading reading;
  // Ours are written with this start; a text that has it but will not parse is a damaged
  // manifest, where any other is metadata of another kind.
  const std::string start = std::string("{\"format\":\"") + kManifestFormat + "\"";
  const bool ours = metadata.compare(0, start.size(), start) == 0;
  // Set aside before it is parsed: a text longer than any manifest, or one that holds more
  // than the largest would cost more as a document than a manifest can need.
  bool too_deep = false;
  const std::string why = scan_manifest(metadata, too_deep);
  if (!why.empty()) {
    if (ours) reading = {ManifestRead::kTooLarge, {}, 0, why};
    return reading;
  }
  // The depth is the scan's to find: a parse with a callback, which could, costs time
  // that grows with the square of the files listed.
  if (too_deep) {
    if (ours) reading = {ManifestRead::kUnreadable, {}, 0, "it nests deeper than a manifest"};
    return reading;
  }
  Json json;
  try {
    json = Json::parse(metadata);
  } catch (const Json::exception&) {
    if (ours) reading = {ManifestRead::kUnreadable, {}, 0, "it is not JSON"};
    return reading;
  }
  if (!json.is_object()) return reading;
  const auto format = json.find("format");
  if (format == json.end() || !format->is_string() || *format != kManifestFormat) return reading;
  try {
    const Fields fields(json, "");
    const Json& version = fields.at("version");
    if (!version.is_number_integer()) fields.fail("version is not a whole number");
    reading.version = version.is_number_unsigned() &&
                              version.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
                          ? INT64_MAX
                          : version.get<std::int64_t>();
    if (reading.version > kManifestVersion) {
      reading.state = ManifestRead::kLaterVersion;
      return reading;
    }
    if (reading.version < 1) fields.fail("version is not 1 or 2");
    reading.manifest = read_fields(fields, reading.version);
    reading.state = ManifestRead::kRead;
  } catch (const Unreadable& unreadable) {
    reading.state = ManifestRead::kUnreadable;
    reading.manifest = {};
    reading.why = unreadable.why;
  }
  return reading;
}

}  // namespace talvenrode
