/*
 * Presents what was read of a BPS patch, as lines for a reader or as a JSON document, and words
 * the problems met on the way. Both forms take the same InfoResult: the header's figures come from
 * its info, while the manifest's contents are used only when the reading's state is kRead.
 */
#include "wording/patch_info_words.h"

#include <nlohmann/json.hpp>

#include "view/numbers.h"
#include "wording/patch_input_words.h"
#include "wording/patch_words.h"

namespace talvenrode::wording {

using Json = nlohmann::ordered_json;

std::string info_problem_words(const commands::InfoProblem& problem) {
  if (const auto* manifest = std::get_if<commands::ManifestProblem>(&problem))
    return manifest_problem_words(*manifest);
  // std::get throws if the variant holds something else, so a further alternative needs its own
  // test above this line.
  return patch_problem_words(std::get<commands::PatchProblem>(problem));
}

std::string info_text(const std::string& shown, const commands::InfoResult& result) {
  const bps::PatchInfo& info = result.info;
  const ManifestReading& reading = result.manifest;
  // The metadata line is left open, without a newline, because its ending depends on the manifest.
  std::string text = shown + ": a BPS patch of " + counted(result.size, "byte", "bytes") + "\n" +
                     "source: " + bytes_and_crc(info.source_size, info.source_crc) + "\n" +
                     "target: " + bytes_and_crc(info.target_size, info.target_crc) + "\n" +
                     "actions: " + counted(info.actions_size, "byte", "bytes") + "\n" +
                     "metadata: " + counted(info.metadata.size(), "byte", "bytes");
  // Only metadata that is present with state kNone is called not a manifest. Without metadata, or
  // with a manifest that was found but not read, the line simply ends; manifest_problem_words has
  // the words for the latter.
  if (reading.state != ManifestRead::kRead) {
    return text + (info.metadata.empty() || reading.state != ManifestRead::kNone
                       ? "\n"
                       : ", not a manifest of talvenrode's\n");
  }
  const Manifest& manifest = reading.manifest;
  // The manifest's word, which nothing here has checked: a claim, not a change.
  text +=
      ", its manifest says it changes " + counted(manifest.files.size(), "file", "files") + "\n";
  for (const ManifestFile& file : manifest.files) text += "  " + change_line(file);
  return text;
}

std::string info_json(const std::string& argument, const commands::InfoResult& result) {
  const bps::PatchInfo& info = result.info;
  const ManifestReading& reading = result.manifest;
  // ordered_json keeps keys in the order they are inserted, so the order of these assignments is
  // the order of the output.
  Json json = Json::object();
  json["file"] = argument;
  json["size"] = result.size;
  json["source"] = Json::object();
  json["source"]["size"] = info.source_size;
  json["source"]["crc32"] = hex32(info.source_crc);
  json["target"] = Json::object();
  json["target"]["size"] = info.target_size;
  json["target"]["crc32"] = hex32(info.target_crc);
  json["actions_size"] = info.actions_size;
  json["metadata_size"] = info.metadata.size();
  // The manifest's text is parsed again so that it nests as a JSON value and not as one quoted
  // string. The key is present even when nothing was read: null beside a metadata_size above 0
  // means there was metadata but no manifest read from it.
  json["manifest"] = reading.state == ManifestRead::kRead
                         ? Json::parse(manifest_text(reading.manifest))
                         : Json(nullptr);
  // The path may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvenrode::wording
