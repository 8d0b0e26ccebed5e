// talvenrode verify <d88file>... --dat FILE... [--json]: what DAT files say of each dump,
// in the game's terms. Exits 0 when every dump is verified, 1 when one is not.

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dat/verify.h"
#include "toolkit/d88_input.h"
#include "toolkit/dat_files.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"

namespace talvenrode::toolkit {
namespace {

using Json = nlohmann::ordered_json;

struct VerifyOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> dats;
  bool json = false;
};

struct Checked {
  std::string file;  // as the command line gives it
  std::string shown;
  VerifyResult result;
};

std::string crc(const FileFigures& side) {
  return side.has_crc32 ? "CRC-32 " + crc32_text(side.crc32) : "no CRC-32";
}

std::string figures(const FileFigures& side) { return grouped(side.size) + " bytes, " + crc(side); }

class Wording {
 public:
  Wording(const std::vector<Dat>& dats, const std::vector<std::string>& paths)
      : dats_(dats), paths_(paths) {}

  std::string entry(const EntryRef& ref) const {
    return "\"" +
           dats_[static_cast<std::size_t>(ref.dat)].games[static_cast<std::size_t>(ref.game)].name +
           "\" of " + shown_path(paths_[static_cast<std::size_t>(ref.dat)]);
  }

  std::string entries(const std::vector<EntryRef>& refs) const {
    std::string text;
    for (const EntryRef& ref : refs) text += (text.empty() ? "" : ", ") + entry(ref);
    return text;
  }

  Json entry_json(const EntryRef& ref) const {
    if (ref.dat < 0) return nullptr;
    return {
        {"dat", paths_[static_cast<std::size_t>(ref.dat)]},
        {"name",
         dats_[static_cast<std::size_t>(ref.dat)].games[static_cast<std::size_t>(ref.game)].name}};
  }

 private:
  const std::vector<Dat>& dats_;
  const std::vector<std::string>& paths_;
};

std::string file_line(const FileMismatch& file) {
  if (!file.dump.present)
    return file.name + " is not on the disk; the entry's: " + figures(file.entry);
  if (!file.entry.present) return file.name + " is not in the entry: " + figures(file.dump);
  if (!file.dump.readable) {
    return file.name + " cannot be read; the entry's: " + figures(file.entry);
  }
  return file.name + " differs: " + figures(file.dump) + "; the entry's: " + figures(file.entry);
}

std::string text(const Checked& checked, const Wording& words) {
  const VerifyResult& result = checked.result;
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
    if (disk.is_known()) {
      lines += "  image " + std::to_string(disk.image) + " is " + disk.same_as_rom + " of " +
               words.entry(disk.same_as) + "\n";
      continue;
    }
    const std::string against =
        "  image " + std::to_string(disk.image) + " against " + words.entry(disk.entry) + ": ";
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
  lines += "  no entry matches the whole file or its images";
  if (result.same_size.empty() && result.same_name.empty()) return lines + "\n";
  if (!result.same_size.empty()) lines += "; of its size: " + words.entries(result.same_size);
  if (!result.same_name.empty()) lines += "; of its name: " + words.entries(result.same_name);
  return lines + "\n";
}

Json side_json(const FileFigures& side) {
  if (!side.present) return nullptr;
  return {{"size", side.size},
          {"crc32", side.has_crc32 ? Json(crc32_text(side.crc32)) : Json(nullptr)}};
}

Json json(const Checked& checked, const Wording& words) {
  const VerifyResult& result = checked.result;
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
  return {{"file", checked.file},
          {"verified", result.verified()},
          {"verdict", kVerdicts[static_cast<int>(result.verdict)]},
          {"entry", words.entry_json(result.entry)},
          {"disks", std::move(disks)},
          {"same_size", std::move(same_size)},
          {"same_name", std::move(same_name)}};
}

int run_verify(const VerifyOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  if (!at_most_one_standard_input(options.inputs, messages)) return kExitUsage;
  if (!standard_output_apart(files_read(options.inputs, options.dats), messages)) return kExitUsage;
  std::vector<Dat> dats;
  if (!read_dats(options.dats, dats, messages)) return kExitUsage;
  const IdentityRequest needed = identities_needed(dats);
  const Wording words(dats, options.dats);
  bool all_verified = true, unreadable = false;
  Json documents = Json::array();
  for (const std::string& argument : options.inputs) {
    D88Input input(argument);
    if (!input.open(Reading::kWhole, messages)) {
      unreadable = true;
      continue;
    }
    const DumpIdentity identity = identify(input.bytes().data(), input.bytes().size(), needed);
    if (identity.error != 0) {
      messages.error("cannot read " + input.shown() + ": " + reason(identity.error));
      unreadable = true;
      continue;
    }
    const Checked checked{argument, input.shown(), verify(identity, dump_name(argument), dats)};
    all_verified = all_verified && checked.result.verified();
    if (options.json) {
      documents.push_back(json(checked, words));
    } else {
      messages.print(out, text(checked, words));
    }
  }
  if (options.json) {
    const Json document = {{"dumps", std::move(documents)}};
    messages.print(out, document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  }
  if (unreadable || messages.failed()) return unreadable ? kExitUsage : kExitError;
  return all_verified ? kExitOk : kExitError;
}

}  // namespace

Subcommand add_verify(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "verify",
      "Check D88 files against DAT files, and say how a dump differs in the game's terms");
  const auto options = std::make_shared<VerifyOptions>();
  command->add_option("d88file", options->inputs, "The D88 files, or - for standard input")
      ->type_name("d88file")
      ->required();
  command
      ->add_option("--dat", options->dats,
                   "A DAT file: Logiqx XML, clrmamepro's text or a MAME software list")
      ->type_name("FILE")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of lines");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_verify(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
