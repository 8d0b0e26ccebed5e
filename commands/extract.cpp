#include "commands/extract.h"

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <set>
#include <utility>

#include "commands/d88_input.h"
#include "d88/d88_file.h"
#include "disk/layout.h"
#include "extract/extractor.h"
#include "platform/path_text.h"

namespace talvenrode::commands {
namespace {

namespace fs = std::filesystem;

/// Keeps each notice in the result's report and tells the events of it at once.
class Notices {
 public:
  Notices(ExtractResult& result, ExtractEvents& events) : result_(result), events_(events) {}

  void error(ExtractProblem problem) {
    result_.report.error(std::move(problem));
    tell_from(result_.report.notices().size() - 1);
  }
  void warning(ExtractProblem problem) {
    result_.report.warning(std::move(problem));
    tell_from(result_.report.notices().size() - 1);
  }
  void note(ExtractProblem problem) {
    result_.report.note(std::move(problem));
    tell_from(result_.report.notices().size() - 1);
  }
  void take(const Report<InputProblem>& part) {
    const std::size_t first = result_.report.notices().size();
    result_.report.take(part);
    tell_from(first);
  }

 private:
  /// Tells the events of the report's notices from the `first` on.
  void tell_from(std::size_t first) {
    const auto& notices = result_.report.notices();
    for (std::size_t i = first; i < notices.size(); ++i) events_.noticed(notices[i]);
  }

  ExtractResult& result_;
  ExtractEvents& events_;
};

InputProblem cannot_read(const D88Input& input, int error) {
  return unreadable(input.shown(), error);
}

ExtractionProblem problem_of(ExtractFault fault, const D88Input& input) {
  ExtractionProblem problem{};
  problem.fault = fault;
  problem.shown = input.shown();
  return problem;
}

/// A problem of `path`, below the request's directory.
ExtractionProblem problem_at(ExtractFault fault, const D88Input& input,
                             const ExtractRequest& request, const std::string& path) {
  ExtractionProblem problem = problem_of(fault, input);
  problem.root = request.directory;
  problem.path = path;
  return problem;
}

/// Turns the extraction library's events into notices, and keeps what the result needs.
class Extraction : public ExtractionEvents {
 public:
  Extraction(const D88Input& input, const ExtractRequest& request, ExtractResult& result,
             ExtractEvents& events, Notices& notices)
      : input_(input), request_(request), result_(result), events_(events), notices_(notices) {}

  void image_begun(int, const char* name, const std::string&) override { image_name_ = name; }
  void not_a_game_disk(int index, DiskCheck why) override {
    // Of an image that holds none of the files asked for by name there is nothing to say.
    if (!request_.names.empty()) return;
    ExtractionProblem problem = problem_of(ExtractFault::kNotAGameDisk, input_);
    problem.image = index;
    problem.image_name = image_name_;
    problem.check = why;
    notices_.note(problem);
  }
  void slot_found(int, const std::string&, const CatalogueEntry&) override {}
  void file_written(const std::string& path, const FileRead& read) override {
    result_.written.push_back(path);
    events_.file_written(path, read);
  }
  void nothing_read(const std::string& path, const FileRead& read) override {
    short_read(ExtractFault::kNothingRead, path, read);
  }
  void partial_read(const std::string& path, const FileRead& read) override {
    short_read(ExtractFault::kPartialRead, path, read);
  }
  void output_failed(const std::string& path, const OutputResult& output) override {
    ExtractionProblem problem = problem_at(ExtractFault::kOutputFailed, input_, request_, path);
    problem.output = output;
    if (output.failure == OutputFailure::kDiffers) result_.kept.push_back(path);
    if (output.failure == OutputFailure::kExists || output.failure == OutputFailure::kDiffers) {
      notices_.warning(problem);
    } else {
      notices_.error(problem);
    }
  }
  void input_failed(int error) override { notices_.error(cannot_read(input_, error)); }

 private:
  void short_read(ExtractFault fault, const std::string& path, const FileRead& read) {
    ExtractionProblem problem = problem_at(fault, input_, request_, path);
    problem.read = read;
    notices_.warning(problem);
    result_.incomplete = true;
  }

  const D88Input& input_;
  const ExtractRequest& request_;
  ExtractResult& result_;
  ExtractEvents& events_;
  Notices& notices_;
  std::string image_name_;
};

/// Reads what every image of the open `d88` is into `images`; false, having said why, when
/// the D88 file cannot be read.
bool read_images(const D88Input& input, d88::D88File& d88, std::vector<ImageInfo>& images,
                 Notices& notices) {
  images.resize(static_cast<std::size_t>(d88.image_count()));
  for (int i = 0; i < d88.image_count(); ++i) {
    if (const int error = read_image(d88, i, images[static_cast<std::size_t>(i)])) {
      notices.error(cannot_read(input, error));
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

/// The used slots the request's names name, each either a file's name ("FILE001A": of
/// every disk that has it) or its path ("000/FILE001A"). Refuses a name that no used slot
/// has.
bool select_named(const D88Input& input, const ExtractRequest& request,
                  const std::vector<ImageInfo>& images, Selection& selection, Notices& notices) {
  bool all_found = true;
  for (const std::string& name : request.names) {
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
      ExtractionProblem problem = problem_of(ExtractFault::kNoSuchName, input);
      problem.path = name;
      notices.error(problem);
      all_found = false;
    }
  }
  return all_found;
}

/// In one directory, the files of two disks of the same number have the same names:
/// refuses such a file, naming every image whose number an earlier one has, among the
/// disks with a file to extract.
bool check_flat_names(const D88Input& input, const std::vector<ImageInfo>& images,
                      const Selection* selection, Notices& notices) {
  std::vector<ImageInfo> extracted;
  for (const ImageInfo& image : images) {
    bool any = selection == nullptr;
    for_each_used_slot(image, [&](int slot, const std::string&, const std::string&) {
      any = any || selection->count({image.index, slot}) != 0;
    });
    if (any) extracted.push_back(image);
  }
  const std::vector<NameClash> clashes = name_clashes(extracted);
  for (const NameClash& clash : clashes) {
    ExtractionProblem problem = problem_of(ExtractFault::kFlatClash, input);
    problem.clash = clash;
    problem.first_name = images[static_cast<std::size_t>(clash.first)].name;
    problem.second_name = images[static_cast<std::size_t>(clash.second)].name;
    notices.error(problem);
  }
  return clashes.empty();
}

/// Makes the output directory with any missing parents.
bool make_root(const D88Input& input, const std::string& directory, Notices& notices) {
  const OutputResult made = make_directory(fs::u8path(directory), Parents::kMake);
  if (made.ok()) return true;
  ExtractionProblem problem = problem_of(ExtractFault::kOutputFailed, input);
  problem.path = directory;
  problem.output = made;
  notices.error(problem);
  return false;
}

/// Tells nothing: for a caller that reads only the result.
class NoEvents : public ExtractEvents {
 public:
  void noticed(const Notice<ExtractProblem>&) override {}
  void file_written(const std::string&, const FileRead&) override {}
};

}  // namespace

ExtractResult extract(const ExtractRequest& request, ExtractEvents& events) {
  ExtractResult result;
  Notices notices(result, events);
  D88Input input(request.input);
  Report<InputProblem> opened;
  const bool open = input.open(Reading::kAsNeeded, opened);
  notices.take(opened);
  if (!open) return result;

  d88::D88File& d88 = input.d88();
  const bool every_file = request.names.empty();
  Selection selection;
  if (!every_file || request.flat) {
    std::vector<ImageInfo> images;
    if (!read_images(input, d88, images, notices)) return result;
    if (!every_file && !select_named(input, request, images, selection, notices)) return result;
    if (request.flat &&
        !check_flat_names(input, images, every_file ? nullptr : &selection, notices)) {
      return result;
    }
  }
  if (!request.directory.empty() && !make_root(input, request.directory, notices)) return result;

  ExtractionOptions options;
  options.output_root = request.directory.empty() ? fs::path(".") : fs::u8path(request.directory);
  options.layout = request.flat ? Layout::kFlat : Layout::kImageDirectories;
  options.input = input.file();
  options.directory_for_every_image = false;
  if (!every_file) {
    options.wanted = [&selection](int image, int slot) {
      return selection.count({image, slot}) != 0;
    };
  }
  options.existing = request.existing;
  Extraction extraction(input, request, result, events, notices);
  extract_images(d88, options, extraction);
  if (!result.kept.empty()) {
    // An edit kept is a file not extracted: said once more at the end, where it is seen.
    ExtractionProblem kept = problem_of(ExtractFault::kEditsKept, input);
    kept.written = result.written.size();
    kept.kept = result.kept.size();
    notices.note(kept);
  }
  return result;
}

ExtractResult extract(const ExtractRequest& request) {
  NoEvents none;
  return extract(request, none);
}

}  // namespace talvenrode::commands
