// talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k]: writes the files of
// every disk of the game, or only those named, as talvenrode-extract does, and says in
// English what went wrong.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "d88/d88_file.h"
#include "extract/extractor.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct ExtractOptions {
  std::string input;
  std::vector<std::string> names;  // of files or their paths; none: every file
  std::string directory;           // empty: the working directory
  bool flat = false;
  bool keep = false;
};

/// Turns the extraction's events into messages, and keeps what the exit status needs.
class ExtractReport : public ExtractionEvents {
 public:
  /// `shown_root` goes before every path in a message: "" or "DIR/". Of images that are
  /// no disks of the game it speaks only when `every_file` was asked for.
  ExtractReport(const D88Input& input, const std::string& shown_root, bool every_file,
                Messages& messages)
      : input_(input), shown_root_(shown_root), every_file_(every_file), messages_(messages) {}

  bool incomplete() const { return incomplete_; }

  void image_begun(int index, const char* name, const std::string&) override {
    image_ = image_label(index, name);
  }
  void not_a_game_disk(int, DiskCheck why) override {
    if (!every_file_) return;
    messages_.note(input_.shown() + ": " + image_ + " is not a disk of the game (" +
                   not_a_game_disk_because(why) + "); nothing is extracted from it");
  }
  void slot_found(int, const std::string&, const CatalogueEntry&) override {}
  void file_written(const std::string&, const FileRead&) override {}
  void nothing_read(const std::string& path, const FileRead& read) override {
    messages_.warning(shown(path) + ": nothing of its " +
                      counted(static_cast<std::uint64_t>(read.size), "byte", "bytes") +
                      " could be read; no file is written");
    incomplete_ = true;
  }
  void partial_read(const std::string& path, const FileRead& read) override {
    messages_.warning(shown(path) + ": only " + grouped(static_cast<std::uint64_t>(read.readable)) +
                      " of " + counted(static_cast<std::uint64_t>(read.size), "byte", "bytes") +
                      " could be read in whole sectors");
    incomplete_ = true;
  }
  void output_failed(const std::string& path, const OutputResult& result) override {
    switch (result.failure) {
      case OutputFailure::kCannotCreateDirectory:
        return messages_.error("cannot create directory " + shown(path) + ": " +
                               reason(result.error));
      case OutputFailure::kIsTheInput:
        return messages_.error("will not overwrite " + shown(path) +
                               ": it is the D88 file being read");
      case OutputFailure::kExists:
        return messages_.warning(shown(path) + ": it exists already, and is kept as it is");
      case OutputFailure::kCannotWrite:
        return messages_.error("cannot write " + shown(path) + ": " + reason(result.error));
      case OutputFailure::kCannotCreate:
      case OutputFailure::kNone:
        return messages_.error("cannot create " + shown(path) + ": " + reason(result.error));
    }
  }
  void input_failed(int error) override {
    messages_.error("cannot read " + input_.shown() + ": " + reason(error));
  }

 private:
  std::string shown(const std::string& path) const { return shown_root_ + shown_path(path); }

  const D88Input& input_;
  const std::string shown_root_;
  const bool every_file_;
  Messages& messages_;
  std::string image_;
  bool incomplete_ = false;
};

/// A used slot of a disk of the game, with the names extract gives its file.
struct UsedSlot {
  int image = 0;
  int slot = 0;
  std::string name;  // "FILE001A"
  std::string path;  // "000/FILE001A"
};

/// A disk of the game in the D88 file.
struct GameDisk {
  int image = 0;
  std::string label;  // as messages name the image
  int disk_number = 0;
  std::vector<UsedSlot> used;
};

/// Reads the catalogue of every image of the open `disk`.
bool read_game_disks(const D88Input& input, d88::D88File& disk, std::vector<GameDisk>& disks,
                     Messages& messages) {
  Catalogue catalogue;
  for (int i = 0; i < disk.image_count(); ++i) {
    disk.select_image(i);
    const DiskCheck check = read_catalogue(disk, catalogue);
    if (disk.error() != 0) {
      messages.error("cannot read " + input.shown() + ": " + reason(disk.error()));
      return false;
    }
    if (check != DiskCheck::kGameDisk) continue;
    GameDisk game{i, image_label(i, disk.image_name()), catalogue.disk_number(), {}};
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (catalogue.entry(slot).size == 0) continue;
      const std::string name = output_name(game.disk_number, slot);
      game.used.push_back({i, slot, name, image_directory_name(i) + "/" + name});
    }
    disks.push_back(std::move(game));
  }
  return true;
}

/// A name as typed, to compare with the names of files: whatever its case, as the names
/// differ in more than case and a file system may not tell them apart by it; on Windows
/// with "\" between the parts of a path as well as "/".
std::string comparable(std::string name) {
  for (char& c : name) {
#if defined(_WIN32)
    if (c == '\\') c = '/';
#endif
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

using Selection = std::set<std::pair<int, int>>;  // image, slot

/// The used slots `names` name, each either a file's name ("FILE001A": of every disk that
/// has it) or its path ("000/FILE001A"). Refuses a name that no used slot has.
bool select_named(const D88Input& input, const std::vector<GameDisk>& disks,
                  const std::vector<std::string>& names, Selection& selection, Messages& messages) {
  bool all_found = true;
  for (const std::string& name : names) {
    const std::string wanted = comparable(name);
    bool found = false;
    for (const GameDisk& game : disks) {
      for (const UsedSlot& used : game.used) {
        if (wanted != comparable(used.name) && wanted != comparable(used.path)) continue;
        selection.emplace(used.image, used.slot);
        found = true;
      }
    }
    if (!found) {
      messages.error(shown_path(name) + ": no used slot of " + input.shown() + " has this name");
      all_found = false;
    }
  }
  return all_found;
}

/// In one directory, the files of two disks of the same number have the same names:
/// refuses such a file, naming every image whose number an earlier one has, among the
/// disks with a file to extract.
bool check_flat_names(const D88Input& input, const std::vector<GameDisk>& disks,
                      const Selection* selection, Messages& messages) {
  std::map<int, std::string> first_with_number;
  bool clear = true;
  for (const GameDisk& game : disks) {
    const bool extracted =
        selection == nullptr ||
        std::any_of(game.used.begin(), game.used.end(), [selection](const UsedSlot& used) {
          return selection->count({used.image, used.slot});
        });
    if (!extracted) continue;
    const auto [first, added] = first_with_number.emplace(game.disk_number, game.label);
    if (added) continue;
    messages.error("cannot extract " + input.shown() + " with --flat: " + first->second + " and " +
                   game.label + " are both disk " + std::to_string(game.disk_number) +
                   ", whose files have the same names");
    clear = false;
  }
  return clear;
}

/// Makes the output directory with any missing parents.
bool make_root(const std::string& directory, Messages& messages) {
  const fs::path root = fs::u8path(directory);
  std::error_code made;
  fs::create_directories(root, made);
  std::error_code looked;
  if (fs::is_directory(root, looked)) return true;
  const int error = made ? errno_of(made, ENOTDIR) : errno_of(looked, ENOTDIR);
  messages.error("cannot create directory " + shown_path(directory) + ": " + reason(error));
  return false;
}

int run_extract(const ExtractOptions& options, std::ostream&, std::ostream& err) {
  Messages messages(err);
  D88Input input(options.input);
  if (!input.open(Reading::kAsNeeded, messages)) return kExitError;
  d88::D88File& disk = input.disk();
  const bool every_file = options.names.empty();
  Selection selection;
  if (!every_file || options.flat) {
    std::vector<GameDisk> disks;
    if (!read_game_disks(input, disk, disks, messages)) return kExitError;
    if (!every_file && !select_named(input, disks, options.names, selection, messages)) {
      return kExitError;
    }
    if (options.flat &&
        !check_flat_names(input, disks, every_file ? nullptr : &selection, messages)) {
      return kExitError;
    }
  }
  if (!options.directory.empty() && !make_root(options.directory, messages)) return kExitError;

  ExtractionOptions extraction;
  extraction.output_root =
      options.directory.empty() ? fs::path(".") : fs::u8path(options.directory);
  extraction.layout = options.flat ? Layout::kFlat : Layout::kImageDirectories;
  extraction.input = input.file();
  extraction.directory_for_every_image = false;
  if (!every_file) {
    extraction.wanted = [&selection](int image, int slot) {
      return selection.count({image, slot}) != 0;
    };
  }
  extraction.existing = options.keep ? Existing::kKeep : Existing::kReplace;
  ExtractReport report(input, shown_root(options.directory), every_file, messages);
  extract_images(disk, extraction, report);
  if (messages.failed()) return kExitError;
  return report.incomplete() ? kExitIncomplete : kExitOk;
}

}  // namespace

Subcommand add_extract(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("extract", "Write the files of the game's disks, or only those named");
  const auto options = std::make_shared<ExtractOptions>();
  command->add_option("d88file", options->input, "The D88 file, or - for standard input")
      ->required();
  command
      ->add_option("names", options->names,
                   "Only these files: FILE001A (of every disk) or 000/FILE001A (of one image)")
      ->type_name("NAME|PATH");
  command
      ->add_option("-C", options->directory,
                   "Write below DIR (made if absent) instead of the working directory")
      ->type_name("DIR");
  command->add_flag("--flat", options->flat,
                    "Write all files into DIR itself, not into a directory per image");
  command->add_flag("-k,--keep-old-files", options->keep,
                    "Keep a file that exists, with a warning, instead of replacing it");
  return {command, [options](std::ostream& out, std::ostream& err) {
            return run_extract(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
