// talvenrode extract <d88file> [-C DIR] [--flat]: writes the files of every disk of the
// game, as talvenrode-extract does, and says in English what went wrong.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_file.h"
#include "disk/image_info.h"
#include "extract/extractor.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct ExtractOptions {
  std::string input;
  std::string directory;  // empty: the working directory
  bool flat = false;
};

/// Turns the extraction's events into messages, and keeps what the exit status needs.
class ExtractReport : public ExtractionEvents {
 public:
  /// `shown_root` goes before every path in a message: "" or "DIR/".
  ExtractReport(const std::string& input, const std::string& shown_root, Messages& messages)
      : input_(input), shown_root_(shown_root), messages_(messages) {}

  bool incomplete() const { return incomplete_; }

  void image_begun(int index, const char* name, const std::string&) override {
    image_ = image_label(index, name);
  }
  void not_a_game_disk(int, DiskCheck why) override {
    messages_.note(input_ + ": " + image_ + " is not a disk of the game (" +
                   not_a_game_disk_because(why) + "); nothing is extracted from it");
  }
  void slot_found(int, const std::string&, const CatalogueEntry&) override {}
  void file_written(const std::string&, const FileRead&) override {}
  void nothing_read(const std::string& path, const FileRead& read) override {
    messages_.warning(shown(path) + ": nothing of its " + std::to_string(read.size) +
                      " bytes could be read; no file is written");
    incomplete_ = true;
  }
  void partial_read(const std::string& path, const FileRead& read) override {
    messages_.warning(shown(path) + ": only " + std::to_string(read.readable) + " of " +
                      std::to_string(read.size) + " bytes could be read in whole sectors");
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
      case OutputFailure::kCannotWrite:
        return messages_.error("cannot write " + shown(path) + ": " + reason(result.error));
      case OutputFailure::kCannotCreate:
      case OutputFailure::kNone:
        return messages_.error("cannot create " + shown(path) + ": " + reason(result.error));
    }
  }
  void input_failed(int error) override {
    messages_.error("cannot read " + input_ + ": " + reason(error));
  }

 private:
  std::string shown(const std::string& path) const { return shown_root_ + path; }

  const std::string input_;
  const std::string shown_root_;
  Messages& messages_;
  std::string image_;
  bool incomplete_ = false;
};

/// In one directory, the files of two disks of the same number have the same names:
/// refuses such a file, naming every image whose number an earlier one has.
bool check_flat_names(const std::string& input, d88::D88File& d88, Messages& messages) {
  std::vector<ImageInfo> images(static_cast<std::size_t>(d88.image_count()));
  for (int i = 0; i < d88.image_count(); ++i) {
    if (const int error = read_image(d88, i, images[static_cast<std::size_t>(i)])) {
      messages.error("cannot read " + input + ": " + reason(error));
      return false;
    }
  }
  const auto label = [&images](int index) {
    const ImageInfo& image = images[static_cast<std::size_t>(index)];
    return image_label(index, image.name.c_str());
  };
  const std::vector<NameClash> clashes = name_clashes(images);
  for (const NameClash& clash : clashes) {
    messages.error("cannot extract " + input + " with --flat: " + label(clash.first) + " and " +
                   label(clash.second) + " are both disk " + std::to_string(clash.disk_number) +
                   ", whose files would overwrite each other");
  }
  return clashes.empty();
}

/// Makes the output directory with any missing parents.
bool make_root(const std::string& directory, Messages& messages) {
  const fs::path root = fs::u8path(directory);
  std::error_code made;
  fs::create_directories(root, made);
  std::error_code looked;
  if (fs::is_directory(root, looked)) return true;
  const int error = made ? errno_of(made, ENOTDIR) : errno_of(looked, ENOTDIR);
  messages.error("cannot create directory " + directory + ": " + reason(error));
  return false;
}

int run_extract(const ExtractOptions& options, std::ostream&, std::ostream& err) {
  Messages messages(err);
  d88::D88File d88;
  if (!open_d88_input(options.input, d88, messages)) return kExitError;
  if (options.flat && !check_flat_names(options.input, d88, messages)) return kExitError;
  if (!options.directory.empty() && !make_root(options.directory, messages)) return kExitError;

  ExtractionOptions extraction;
  extraction.output_root =
      options.directory.empty() ? fs::path(".") : fs::u8path(options.directory);
  extraction.layout = options.flat ? Layout::kFlat : Layout::kImageDirectories;
  extraction.input = fs::u8path(options.input);
  extraction.directory_for_every_image = false;
  ExtractReport report(options.input, shown_root(options.directory), messages);
  extract_images(d88, extraction, report);
  if (messages.failed()) return kExitError;
  return report.incomplete() ? kExitIncomplete : kExitOk;
}

}  // namespace

Subcommand add_extract(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("extract", "Writes the files of every disk of the game in a D88 file.");
  const auto options = std::make_shared<ExtractOptions>();
  command->add_option("d88file", options->input, "The D88 file")->required();
  command
      ->add_option("-C", options->directory,
                   "Write below DIR (made if absent) instead of the working directory")
      ->type_name("DIR");
  command->add_flag("--flat", options->flat,
                    "Write all files into DIR itself, not into a directory per image");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_extract(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
