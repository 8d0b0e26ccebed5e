#include "extract/extractor.h"

#include <cstddef>

#include "d88/d88_file.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// Reads of the D88 file fail for a reason other than its end only on a failing device
// or system; the reader keeps the first such reason.
int read_error(const d88::D88File& disk) { return disk.error(); }

class Extractor {
 public:
  Extractor(d88::D88File& disk, const ExtractionOptions& options, ExtractionEvents& events)
      : disk_(disk), options_(options), events_(events) {}

  bool run() {
    for (int i = 0; i < disk_.image_count(); ++i) {
      if (!extract_image(i)) return false;
    }
    return true;
  }

 private:
  bool extract_image(int index);
  bool wanted(int index, int slot) const {
    return !options_.wanted || options_.wanted(index, slot);
  }
  /// Whether the catalogue just read has a used slot that is wanted.
  bool any_wanted(int index) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (catalogue_.entry(slot).size != 0 && wanted(index, slot)) return true;
    }
    return false;
  }
  bool extract_file(const std::string& directory, const std::string& name,
                    const CatalogueEntry& entry);
  bool stop_on_read_error() {
    const int error = read_error(disk_);
    if (error != 0) events_.input_failed(error);
    return error != 0;
  }

  d88::D88File& disk_;
  const ExtractionOptions& options_;
  ExtractionEvents& events_;
  Catalogue catalogue_;
  CataloguedFileReader reader_;
};

bool Extractor::extract_image(int index) {
  disk_.select_image(index);
  if (stop_on_read_error()) return false;
  const bool flat = options_.layout == Layout::kFlat;
  const std::string directory = flat ? std::string() : image_directory_name(index);
  const bool early = !flat && options_.directory_for_every_image;
  OutputResult made = early ? make_directory(options_.output_root / directory) : OutputResult{};
  events_.image_begun(index, disk_.image_name(), directory);
  if (!made.ok()) events_.output_failed(directory, made);

  const DiskCheck check = read_catalogue(disk_, catalogue_);
  if (stop_on_read_error()) return false;
  if (check != DiskCheck::kGameDisk) {
    events_.not_a_game_disk(index, check);
    return true;
  }
  if (!flat && !early && any_wanted(index)) {
    made = make_directory(options_.output_root / directory);
    if (!made.ok()) events_.output_failed(directory, made);
  }
  const int disk_number = catalogue_.disk_number();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const CatalogueEntry entry = catalogue_.entry(slot);
    if (entry.size == 0 || !wanted(index, slot)) continue;
    const std::string name = output_name(disk_number, slot);
    events_.slot_found(slot, name, entry);
    if (made.ok() && !extract_file(directory, name, entry)) return false;
  }
  return true;
}

bool Extractor::extract_file(const std::string& directory, const std::string& name,
                             const CatalogueEntry& entry) {
  const FileRead read = reader_.read(disk_, entry);
  if (stop_on_read_error()) return false;
  const std::string path = directory.empty() ? name : directory + "/" + name;
  if (!read.written) {
    events_.nothing_read(path, read);
    return true;
  }

  const OutputResult result =
      write_output_file(options_.output_root / fs::u8path(path), reader_.bytes(),
                        static_cast<std::size_t>(read.size), options_.input, options_.existing);
  if (!result.ok()) {
    events_.output_failed(path, result);
  } else {
    events_.file_written(path, read);
    if (read.state() == FileState::kPartial) events_.partial_read(path, read);
  }
  return true;
}

}  // namespace

bool extract_images(d88::D88File& disk, const ExtractionOptions& options,
                    ExtractionEvents& events) {
  return Extractor(disk, options, events).run();
}

}  // namespace talvenrode
