#ifndef EXTRACT_EXTRACTOR_H
#define EXTRACT_EXTRACTOR_H

#include <filesystem>
#include <functional>
#include <string>

#include "disk/catalogue.h"
#include "disk/game_disk.h"
#include "disk/layout.h"
#include "platform/output_file.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

struct ExtractionOptions {
  std::filesystem::path output_root;  // made by the caller; "." for the working directory
  Layout layout = Layout::kImageDirectories;
  std::filesystem::path input;  // the D88 file being read, which no output may replace
  /// Whether an image gets its directory before its catalogue is read, so that an image
  /// that is not a disk of the game has one too (empty), or only once it is known to be.
  bool directory_for_every_image = true;
  /// Which used slots are extracted, by image index and slot; unset: every one. An image
  /// none of whose used slots is wanted gets no directory, and nothing of its slots is
  /// read or said.
  std::function<bool(int image, int slot)> wanted;
  /// Whether a file that is there already is replaced, or kept (OutputFailure::kExists),
  /// or kept where it differs from the disk's (OutputFailure::kDiffers).
  Existing existing = Existing::kReplace;
};

/// What an extraction tells its front end as it goes. Paths are relative to the output
/// root, with "/" between their parts ("000/FILE001A").
class ExtractionEvents {
 public:
  virtual ~ExtractionEvents() = default;

  /// Image `index` is current; `directory` is where its files go (empty in flat mode).
  virtual void image_begun(int index, const char* name, const std::string& directory) = 0;
  virtual void not_a_game_disk(int index, DiskCheck why) = 0;
  /// A used catalogue slot, before its file is read.
  virtual void slot_found(int slot, const std::string& name, const CatalogueEntry& entry) = 0;
  virtual void file_written(const std::string& path, const FileRead& read) = 0;
  /// A file written although only `read.readable` of its bytes could be read.
  virtual void partial_read(const std::string& path, const FileRead& read) = 0;
  /// Nothing of the slot's file could be read, so no file is written at `path`.
  virtual void nothing_read(const std::string& path, const FileRead& read) = 0;
  /// An image directory or a file that could not be made. After a directory has
  /// failed, none of that image's files are written, and no more is said of them.
  virtual void output_failed(const std::string& path, const OutputResult& result) = 0;
  /// The D88 file could not be read (not its end: an error of the device or system).
  /// The extraction stops after this.
  virtual void input_failed(int error) = 0;
};

/// Unpacks every image of the open `d88` below `options.output_root`, telling `events`
/// what happens. Returns false when it stopped early on a read error of the D88 file.
bool extract_images(d88::D88File& d88, const ExtractionOptions& options, ExtractionEvents& events);

}  // namespace talvenrode

#endif  // EXTRACT_EXTRACTOR_H
