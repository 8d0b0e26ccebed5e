/*
 * Turns the outcome of checking dumps against DAT files into lines for people and into a JSON
 * document. Both forms read the same CheckedDump: text() returns early for a verified dump and
 * otherwise explains each disk, while json() writes the same set of keys whatever the verdict.
 * Wording supplies the names of entries to both, looking them up in the DatFiles it was built on.
 * Text quotes the `shown` names, JSON the `argument` ones.
 */
#include "wording/verify_words.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "identity/digest.h"
#include "view/numbers.h"
#include "wording/dat_words.h"
#include "wording/input_words.h"

namespace talvenrode::wording {
namespace {

using Json = nlohmann::ordered_json;

std::string crc(const FileFigures& side) {
  return side.has_crc32 ? "CRC-32 " + crc32_text(side.crc32) : "no CRC-32";
}

std::string figures(const FileFigures& side) { return grouped(side.size) + " bytes, " + crc(side); }

class Wording {
 public:
  explicit Wording(const commands::DatFiles& dats) : dats_(dats) {}

  std::string entry(const EntryRef& ref) const {
    // `shown`, `arguments` and `dats` run in parallel: one `ref.dat` indexes them all.
    return "\"" + name(ref) + "\" of " + dats_.shown[static_cast<std::size_t>(ref.dat)];
  }

  std::string entries(const std::vector<EntryRef>& refs) const {
    std::string text;
    for (const EntryRef& ref : refs) text += (text.empty() ? "" : ", ") + entry(ref);
    return text;
  }

  Json entry_json(const EntryRef& ref) const {
    // A negative `dat` means there is no entry. It has to be tested before name(), which indexes
    // without a check.
    if (ref.dat < 0) return nullptr;
    return {{"dat", dats_.arguments[static_cast<std::size_t>(ref.dat)]}, {"name", name(ref)}};
  }

 private:
  const std::string& name(const EntryRef& ref) const {
    return dats_.dats[static_cast<std::size_t>(ref.dat)]
        .games[static_cast<std::size_t>(ref.game)]
        .name;
  }

  // Held by reference, so the DatFiles must outlive this object.
  const commands::DatFiles& dats_;
};

std::string file_line(const FileMismatch& file) {
  // The order matters: absence on either side is settled first, so `readable` is consulted only
  // when both sides are present. An unreadable dump gets no figures of its own, only the entry's.
  if (!file.dump.present)
    return file.name + " is not on the disk; the entry's: " + figures(file.entry);
  if (!file.entry.present) return file.name + " is not in the entry: " + figures(file.dump);
  if (!file.dump.readable) {
    return file.name + " cannot be read; the entry's: " + figures(file.entry);
  }
  return file.name + " differs: " + figures(file.dump) + "; the entry's: " + figures(file.entry);
}

std::string text(const commands::CheckedDump& checked, const Wording& words) {
  const VerifyResult& result = checked.verdict;
  // Both verified cases return a single line; only kNotVerified goes on to the findings below.
  switch (result.verdict) {
    case Verdict::kWholeFile:
      return checked.shown + ": verified: the whole file is " + words.entry(result.entry) + "\n";
    case Verdict::kStoredDifferently:
      return checked.shown + ": verified: its images are those of " + words.entry(result.entry) +
             ", stored differently\n";
    case Verdict::kNotVerified:
      break;
  }
  std::string lines = checked.shown + ": not verified\n";
  for (const DiskFinding& disk : result.disks) {
    // A disk already identified needs one line; its file and sector findings are skipped.
    if (disk.is_known()) {
      lines += "  image " + std::to_string(disk.image) + " is " + disk.same_as_rom + " of " +
               words.entry(disk.same_as) + "\n";
      continue;
    }
    const std::string against =
        "  image " + std::to_string(disk.image) + " against " + words.entry(disk.entry) + ": ";
    // No `continue` here: damaged sectors are still listed after this line.
    if (disk.all_files_match()) {
      lines += against + "every game file matches; the image differs outside them\n";
    }
    for (const FileMismatch& file : disk.files) lines += against + file_line(file) + "\n";
    for (const DamagedSector& sector : disk.damaged) {
      lines += "  image " + std::to_string(disk.image) + ": track " + std::to_string(sector.track) +
               " sector " + std::to_string(sector.sector) + " is damaged: status " +
               byte_hex(sector.status) + ", deleted mark " + byte_hex(sector.deleted) + "\n";
    }
  }
  // Left without a newline, because the clauses below extend this same line. With one match by
  // size and none by name it ends `; of its size: "A" of x.dat`.
  lines += "  no entry matches the whole file or its images";
  if (result.same_size.empty() && result.same_name.empty()) return lines + "\n";
  if (!result.same_size.empty()) lines += "; of its size: " + words.entries(result.same_size);
  if (!result.same_name.empty()) lines += "; of its name: " + words.entries(result.same_name);
  return lines + "\n";
}

Json side_json(const FileFigures& side) {
  if (!side.present) return nullptr;
  // A missing CRC-32 becomes null, where the text form says "no CRC-32".
  return {{"size", side.size},
          {"crc32", side.has_crc32 ? Json(crc32_text(side.crc32)) : Json(nullptr)}};
}

Json json(const commands::CheckedDump& checked, const Wording& words) {
  const VerifyResult& result = checked.verdict;
  // Indexed by the numeric value of Verdict, so the order here must follow the enumerators; a new
  // one needs its string in the same place.
  static const char* const kVerdicts[] = {"whole_file", "stored_differently", "not_verified"};
  Json disks = Json::array();
  for (const DiskFinding& disk : result.disks) {
    Json files = Json::array();
    for (const FileMismatch& file : disk.files) {
      files.push_back(
          {{"name", file.name}, {"dump", side_json(file.dump)}, {"entry", side_json(file.entry)}});
    }
    Json damaged = Json::array();
    for (const DamagedSector& sector : disk.damaged) {
      damaged.push_back({{"track", sector.track},
                         {"sector", sector.sector},
                         {"status", sector.status},
                         {"deleted", sector.deleted}});
    }
    // Keys come out in the order written, as ordered_json keeps it. `all_files_match` is false
    // when the disk has no entry to compare with, whatever all_files_match() says. Sector status
    // and deleted mark stay plain numbers here, though the text shows them in hex.
    disks.push_back({{"image", disk.image},
                     {"same_as", disk.is_known() ? Json({{"entry", words.entry_json(disk.same_as)},
                                                         {"rom", disk.same_as_rom}})
                                                 : Json(nullptr)},
                     {"entry", words.entry_json(disk.entry)},
                     {"all_files_match", disk.entry.dat >= 0 && disk.all_files_match()},
                     {"files", std::move(files)},
                     {"damaged", std::move(damaged)}});
  }
  Json same_size = Json::array(), same_name = Json::array();
  for (const EntryRef& ref : result.same_size) same_size.push_back(words.entry_json(ref));
  for (const EntryRef& ref : result.same_name) same_name.push_back(words.entry_json(ref));
  return {{"file", checked.argument},
          {"verified", result.verified()},
          {"verdict", kVerdicts[static_cast<int>(result.verdict)]},
          {"entry", words.entry_json(result.entry)},
          {"disks", std::move(disks)},
          {"same_size", std::move(same_size)},
          {"same_name", std::move(same_name)}};
}

}  // namespace

std::string verify_problem_words(const commands::VerifyProblem& problem) {
  if (const auto* input = std::get_if<commands::InputProblem>(&problem)) return input_words(*input);
  // std::get throws if the variant holds anything else, so another kind of problem needs its own
  // branch before this.
  return dat_file_words(std::get<commands::DatFileProblem>(problem));
}

std::string verify_text(const commands::CheckedDump& dump, const commands::DatFiles& dats) {
  return text(dump, Wording(dats));
}

std::string verify_json(const commands::VerifyResult& result) {
  const Wording words(result.dats);
  // Made an array from the start, so that with no checked dumps the document holds `[]` and not
  // null.
  Json documents = Json::array();
  for (const commands::CheckedDump& dump : result.dumps) {
    if (dump.checked()) documents.push_back(json(dump, words));
  }
  const Json document = {{"dumps", std::move(documents)}};
  // Names may hold bytes that are not valid UTF-8. The `replace` handler puts U+FFFD in their
  // place; the default one would throw. Valid non-ASCII text is written unescaped.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace talvenrode::wording
