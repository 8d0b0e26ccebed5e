// talvenrode extract <d88file> [NAME|PATH]... [-C DIR] [--flat] [-k] [--overwrite]: writes
// the files of every disk of the game, or only those named, as talvenrode-extract does, and says in
// English what went wrong.

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "d88/d88_file.h"
#include "disk/image_info.h"
#include "disk/layout.h"
#include "extract/extractor.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct ExtractOptions {
  std::string input;
  std::vector<std::string> names;  // of files or their paths; none: every file
  std::string directory;           // empty: the working directory
  bool flat = false;
  bool keep = false;
  bool overwrite = false;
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
  std::uint64_t kept() const { return kept_; }
  std::uint64_t written() const { return written_; }

  void image_begun(int index, const char* name, const std::string&) override {
    image_ = image_label(index, name);
  }
  void not_a_game_disk(int, DiskCheck why) override {
    if (!every_file_) return;
    messages_.note(input_.shown() + ": " + image_ + " is not a disk of the game (" +
                   not_a_game_disk_because(why) + "); nothing is extracted from it");
  }
  void slot_found(int, const std::string&, const CatalogueEntry&) override {}
  void file_written(const std::string&, const FileRead&) override { ++written_; }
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
      case OutputFailure::kNotRegular:
        return messages_.error("will not overwrite " + shown(path) + ": it is " +
                               file_kind_name(result.kind) + ", not a regular file");
      case OutputFailure::kExists:
        return messages_.warning(shown(path) + ": it exists already, and is kept as it is");
      case OutputFailure::kDiffers:
        ++kept_;
        return messages_.warning(shown(path) +
                                 " differs from the disk's; kept (--overwrite replaces it)");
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
  std::uint64_t kept_ = 0;     // files that differ from the disk's, left as they were
  std::uint64_t written_ = 0;  // or found with the disk's bytes already
};

/// Reads what every image of the open `d88` is into `images`.
bool read_images(const D88Input& input, d88::D88File& d88, std::vector<ImageInfo>& images,
                 Messages& messages) {
  images.resize(static_cast<std::size_t>(d88.image_count()));
  for (int i = 0; i < d88.image_count(); ++i) {
    if (const int error = read_image(d88, i, images[static_cast<std::size_t>(i)])) {
      messages.error("cannot read " + input.shown() + ": " + reason(error));
      return false;
    }
  }
  return true;
}

/// A name as typed, to compare with the names of files: whatever its case, as the names
/// differ in more than case and a file system may not tell them apart by it; on Windows
/// with "\" between the parts of a path as well as "/".
std::string comparable(std::string name) {
  name = with_forward_slashes(std::move(name));
  for (char& c : name) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

using Selection = std::set<std::pair<int, int>>;  // image, slot

/// Calls `visit(slot, name, path)` for every used slot of the disk of the game `image`,
/// with the names extract gives its file: "FILE001A", "000/FILE001A".
template <typename Visit>
void for_each_used_slot(const ImageInfo& image, Visit visit) {
  if (!image.is_game_disk()) return;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (image.catalogue.entry(slot).size == 0) continue;
    visit(slot, output_name(image.disk_number, slot),
          output_path(Layout::kImageDirectories, image.index, image.disk_number, slot));
  }
}

/// The used slots `names` name, each either a file's name ("FILE001A": of every disk that
/// has it) or its path ("000/FILE001A"). Refuses a name that no used slot has.
bool select_named(const D88Input& input, const std::vector<ImageInfo>& images,
                  const std::vector<std::string>& names, Selection& selection, Messages& messages) {
  bool all_found = true;
  for (const std::string& name : names) {
    const std::string wanted = comparable(name);
    bool found = false;
    for (const ImageInfo& image : images) {
      for_each_used_slot(image, [&](int slot, const std::string& file, const std::string& path) {
        if (wanted != comparable(file) && wanted != comparable(path)) return;
        selection.emplace(image.index, slot);
        found = true;
      });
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
bool check_flat_names(const D88Input& input, const std::vector<ImageInfo>& images,
                      const Selection* selection, Messages& messages) {
  std::vector<ImageInfo> extracted;
  for (const ImageInfo& image : images) {
    bool any = selection == nullptr;
    for_each_used_slot(image, [&](int slot, const std::string&, const std::string&) {
      any = any || selection->count({image.index, slot}) != 0;
    });
    if (any) extracted.push_back(image);
  }
  const auto label = [&images](int index) {
    const ImageInfo& image = images[static_cast<std::size_t>(index)];
    return image_label(index, image.name.c_str());
  };
  const std::vector<NameClash> clashes = name_clashes(extracted);
  for (const NameClash& clash : clashes) {
    messages.error("cannot extract " + input.shown() + " with --flat: " + label(clash.first) +
                   " and " + label(clash.second) + " are both disk " +
                   std::to_string(clash.disk_number) +
                   ", whose files have the same names; without --flat each image's files have "
                   "a directory of their own");
  }
  return clashes.empty();
}

/// Makes the output directory with any missing parents.
bool make_root(const std::string& directory, Messages& messages) {
  const OutputResult made = make_directory(fs::u8path(directory), Parents::kMake);
  if (made.ok()) return true;
  messages.error("cannot create directory " + shown_path(directory) + ": " + reason(made.error));
  return false;
}

int run_extract(const ExtractOptions& options, std::ostream&, std::ostream& err) {
  Messages messages(err);
  D88Input input(options.input);
  // Nothing is printed there; but a command that reads a file never has it as its output.
  if (!standard_output_apart({{input.file(), "the D88 file"}}, messages)) return kExitError;
  if (!input.open(Reading::kAsNeeded, messages)) return kExitError;
  d88::D88File& d88 = input.d88();
  const bool every_file = options.names.empty();
  Selection selection;
  if (!every_file || options.flat) {
    std::vector<ImageInfo> images;
    if (!read_images(input, d88, images, messages)) return kExitError;
    if (!every_file && !select_named(input, images, options.names, selection, messages)) {
      return kExitError;
    }
    if (options.flat &&
        !check_flat_names(input, images, every_file ? nullptr : &selection, messages)) {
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
  extraction.existing = options.keep        ? Existing::kKeep
                        : options.overwrite ? Existing::kReplace
                                            : Existing::kKeepIfDifferent;
  ExtractReport report(input, shown_root(options.directory), every_file, messages);
  extract_images(d88, extraction, report);
  if (report.kept() > 0) {
    // An edit kept is a file not extracted: said once more at the end, where it is seen.
    messages.note(counted(report.written(), "file", "files") + " extracted, " +
                  grouped(report.kept()) + " kept where they differ from the disk's");
    return kExitError;
  }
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
  CLI::Option* keep =
      command->add_flag("-k,--keep-old-files", options->keep,
                        "Keep every file that exists, with a warning, instead of replacing it");
  command
      ->add_flag("--overwrite", options->overwrite,
                 "Replace a file that exists even where its bytes differ from the disk's")
      ->excludes(keep);
  command->footer(
      "A file that exists already with the very bytes the disk gives is left as it is. One "
      "whose bytes differ, as after an edit, is kept and named, and the extract exits 1, "
      "unless --overwrite is given; with -k every file that exists is kept. Exit status: 0 "
      "all written, 1 not all could be written or an edit was kept, 3 all written but the "
      "disk did not give every byte.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_extract(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
