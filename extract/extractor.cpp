/*
 * Goes through the images in order: it reads what an image is, builds the model of its disk, then
 * writes the wanted files, telling the caller of its progress through events. A failed read of the
 * input ends the whole run, while a failed output is reported and the run goes on. The image info,
 * disk model and byte buffer are shared by all images, so what they hold is good only until the
 * next image or file is read.
 */
#include "extract/extractor.h"

#include <cstddef>
#include <vector>

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

class Extractor {
 public:
  Extractor(d88::D88File& d88, const ExtractionOptions& options, ExtractionEvents& events)
      : d88_(d88), options_(options), events_(events), bounds_(d88), bytes_(kMaxFileSize) {}

  // True means that no input error stopped the run, not that every file was written; output
  // failures reach the caller only as events. The two extract_ methods follow the same rule.
  bool run() {
    for (int i = 0; i < d88_.image_count(); ++i) {
      if (!extract_image(i)) return false;
    }
    return true;
  }

 private:
  bool extract_image(int index);
  bool wanted(int index, int slot) const {
    // With no filter set, every slot is wanted.
    return !options_.wanted || options_.wanted(index, slot);
  }
  /// Whether the disk just built has a used slot that is wanted.
  bool any_wanted(int index) const {
    for (const SlotModel& slot : disk_.slots()) {
      if (wanted(index, slot.slot)) return true;
    }
    return false;
  }
  bool extract_file(const std::string& directory, const SlotModel& slot);
  /// Reads of the D88 file fail for a reason other than its end only on a failing device
  /// or system; the reader keeps the first such reason, and the extraction stops there.
  bool stop_on(int error) {
    if (error != 0) events_.input_failed(error);
    return error != 0;
  }

  d88::D88File& d88_;
  // Held by reference, like d88_ and events_, so the caller's objects must outlive the run.
  const ExtractionOptions& options_;
  ExtractionEvents& events_;
  const ImageBounds bounds_;
  ImageInfo image_;
  GameDisk disk_;
  std::vector<std::uint8_t> bytes_;
};

bool Extractor::extract_image(int index) {
  if (stop_on(read_image(d88_, index, image_))) return false;
  const bool flat = options_.layout == Layout::kFlat;
  const std::string directory = flat ? std::string() : image_directory_name(index);
  // An early directory is made before the image is known to be a disk of the game, so other images
  // get one too.
  const bool early = !flat && options_.directory_for_every_image;
  OutputResult made = early ? make_directory(options_.output_root / directory) : OutputResult{};
  events_.image_begun(index, image_.name.c_str(), directory);
  // Reported only now, so that the failure follows the start of the image it belongs to.
  if (!made.ok()) events_.output_failed(directory, made);

  if (!image_.is_game_disk()) {
    events_.not_a_game_disk(index, image_.check);
    return true;
  }
  if (stop_on(disk_.build(d88_, image_, bounds_))) return false;
  // Waiting for the slots means an image with no wanted file leaves no empty directory behind.
  if (!flat && !early && any_wanted(index)) {
    made = make_directory(options_.output_root / directory);
    if (!made.ok()) events_.output_failed(directory, made);
  }
  for (const SlotModel& slot : disk_.slots()) {
    if (!wanted(index, slot.slot)) continue;
    const std::string name = output_name(disk_.disk_number(), slot.slot);
    events_.slot_found(slot.slot, name, slot.entry);
    // Without its directory an image still has its slots announced, but no file is tried.
    if (made.ok() && !extract_file(directory, slot)) return false;
  }
  return true;
}

bool Extractor::extract_file(const std::string& directory, const SlotModel& slot) {
  const std::string name = output_name(disk_.disk_number(), slot.slot);
  const std::string path = directory.empty() ? name : directory + "/" + name;
  // Checked before any output is opened, so a file of which the disk gave nothing isn't created.
  if (!slot.read.written) {
    events_.nothing_read(path, slot.read);
    return true;
  }
  if (!disk_.read_file(d88_, slot, bytes_.data())) return !stop_on(d88_.error());

  const OutputResult result = write_output_file(
      options_.output_root / fs::u8path(path), bytes_.data(),
      static_cast<std::size_t>(slot.read.size), options_.input, options_.existing);
  if (!result.ok()) {
    events_.output_failed(path, result);
  } else {
    events_.file_written(path, slot.read);
    // A partial file is still written at its full size, so this event comes in addition to
    // file_written.
    if (slot.read.state() == FileState::kPartial) events_.partial_read(path, slot.read);
  }
  return true;
}

}  // namespace

bool extract_images(d88::D88File& d88, const ExtractionOptions& options, ExtractionEvents& events) {
  return Extractor(d88, options, events).run();
}

}  // namespace talvenrode
