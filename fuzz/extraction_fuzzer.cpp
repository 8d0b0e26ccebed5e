// Fuzz target: the whole extraction, as the commands make it, of the input taken as a
// D88 file into an empty output root. Beyond what the sanitizers catch, every run must
// keep what the extraction promises for any input: into an empty directory it writes
// every file it reads, nothing but image directories and slot files appear below the
// root, and every file and every event agrees with the slot events before it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "d88/d88_file.h"
#include "extract/extractor.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scratch.h"
#include "platform/open_file.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;
using talvenrode::CatalogueEntry;
using talvenrode::FileRead;

// Byte 0x19 of the first image header is reserved and never read; its low bit picks flat
// mode, so one corpus drives both ways of laying out the output.
constexpr std::size_t kModeByte = 0x19;

/// Checks each event against those before it and keeps what the tree must show.
class Checker : public talvenrode::ExtractionEvents {
 public:
  Checker(int image_count, bool flat) : image_count_(image_count), flat_(flat) {}

  std::map<std::string, int> written;  // path -> size, as last written
  int images = 0;

  void image_begun(int index, const char*, const std::string& directory) override {
    require(index == images++ && index < image_count_, "images out of order",
            std::to_string(index));
    require(directory == (flat_ ? std::string() : talvenrode::image_directory_name(index)),
            "an image directory of another name", directory);
    directory_ = directory;
    last_slot_ = -1;
  }
  void not_a_game_disk(int index, talvenrode::DiskCheck why) override {
    require(index == images - 1 && why != talvenrode::DiskCheck::kGameDisk,
            "a non-game disk that is not the current image", std::to_string(index));
  }
  void slot_found(int slot, const std::string& name, const CatalogueEntry& entry) override {
    require(slot > last_slot_, "slots out of order", name);
    require(entry.size > 0 && entry.size <= 0xFFFF && entry.start_offset % 256 == 0,
            "a slot with an impossible entry", name);
    last_slot_ = slot;
    slot_path_ = directory_.empty() ? name : directory_ + "/" + name;
    slot_entry_ = entry;
  }
  void file_written(const std::string& path, const FileRead& read) override {
    require(path == slot_path_ && read.size == slot_entry_.size && read.written,
            "a file that is not the current slot's", path);
    require(read.readable >= 0 && read.readable <= read.size, "a readable count out of range",
            path);
    written[path] = read.size;
  }
  void nothing_read(const std::string& path, const FileRead& read) override {
    require(
        path == slot_path_ && read.size == slot_entry_.size && !read.written && read.readable == 0,
        "nothing read of a file that is not the current slot's", path);
  }
  void partial_read(const std::string& path, const FileRead& read) override {
    require(path == slot_path_ && read.readable < read.size && written.count(path) == 1,
            "a partial read of a file not just written", path);
  }
  void output_failed(const std::string& path, const talvenrode::OutputResult&) override {
    require(false, "an output failed in an empty directory", path);
  }
  void input_failed(int) override { require(false, "the input could not be read"); }

 private:
  const int image_count_;
  const bool flat_;
  std::string directory_;
  int last_slot_ = -1;
  std::string slot_path_;
  CatalogueEntry slot_entry_{};
};

void check_file(const fs::path& root, const fs::directory_entry& entry, const Checker& checker) {
  const std::string path = entry.path().lexically_relative(root).generic_string();
  std::error_code error;
  require(fs::is_regular_file(fs::symlink_status(entry.path(), error)),
          "an output that is not a regular file", path);
  const auto it = checker.written.find(path);
  require(it != checker.written.end(), "a file no event wrote", path);
  const std::uintmax_t size = fs::file_size(entry.path(), error);
  require(!error && size == static_cast<std::uintmax_t>(it->second),
          "a file of another size than written", path);
}

void check_tree(const Checker& checker, bool flat) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.root())) {
    require(entry.path() == scratch.input_path() || entry.path() == scratch.work(),
            "a file outside the output root", entry.path().string());
  }
  int directories = 0;
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.work())) {
    if (flat) {
      check_file(scratch.work(), entry, checker);
      ++files;
      continue;
    }
    require(entry.is_directory() && !entry.is_symlink(), "an output that is not a directory",
            entry.path().string());
    ++directories;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
      check_file(scratch.work(), file, checker);
      ++files;
    }
  }
  require(flat || directories == checker.images, "an image without its directory",
          std::to_string(directories) + " of " + std::to_string(checker.images));
  require(files == checker.written.size(), "a written file missing from the tree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write_input(data, size);
  const bool flat = size > kModeByte && (data[kModeByte] & 1) != 0;

  d88::D88File d88;
  require(talvenrode::open_d88_file(d88, scratch.input_path().c_str()),
          "the input cannot be opened");
  talvenrode::ExtractionOptions options;
  options.output_root = scratch.work();
  options.layout = flat ? talvenrode::Layout::kFlat : talvenrode::Layout::kImageDirectories;
  options.input = scratch.input_path();
  Checker checker(d88.image_count(), flat);
  require(talvenrode::extract_images(d88, options, checker), "the extraction stopped");
  require(checker.images == d88.image_count(), "an image without its events");

  check_tree(checker, flat);
  scratch.clear_work();
  return 0;
}
