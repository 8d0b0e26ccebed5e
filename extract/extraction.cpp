#include "extract/extraction.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_file.h"
#include "extract/catalogue.h"
#include "extract/messages.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// 80 tracks of data; the most a catalogue entry can ask for is 0xFF00 + 0xFFFF bytes.
constexpr std::size_t kWindowSize = 80 * kTrackDataSize;

std::string reason(const std::error_code& error) {
  if (error.category() == std::generic_category()) return std::strerror(error.value());
  return error.message();
}

/// Where one image's files go: a directory below the starting directory, or that
/// directory itself in flat mode. Paths are always taken from the starting directory,
/// so the process never changes its working directory.
struct OutputPlace {
  std::string directory;  // empty: the starting directory

  std::string path_of(const std::string& name) const {
    return directory.empty() ? name : directory + "/" + name;
  }
};

class Extraction {
 public:
  Extraction(bool flat, std::ostream& out, std::ostream& err)
      : flat_(flat), out_(out), err_(err), window_(kWindowSize) {}

  /// Unpacks every image of the open `disk` and tells whether every file was written.
  bool run(d88::D88File& disk) {
    for (int i = 0; i < disk.image_count(); ++i) extract_image(disk, i);
    return !failed_;
  }

 private:
  void extract_image(d88::D88File& disk, int index);
  bool enter_image_directory(int index, const char* image_name, OutputPlace& place);
  void extract_entry(d88::D88File& disk, const OutputPlace& place, const std::string& name,
                     const CatalogueEntry& entry);
  bool write_file(const std::string& path, const std::uint8_t* bytes, std::size_t size);
  void report(const std::string& what, const std::string& path, const std::string& why) {
    err_ << kProgramName << ": " << what << ' ' << path << ": " << why << '\n';
    failed_ = true;
  }

  const bool flat_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::uint8_t> window_;
  Catalogue catalogue_;
  bool failed_ = false;
};

void Extraction::extract_image(d88::D88File& disk, int index) {
  disk.select_image(index);
  OutputPlace place;
  if (flat_) {
    out_ << format(kFlatImageLineFormat, disk.image_name());
  } else if (!enter_image_directory(index, disk.image_name(), place)) {
    return;
  }

  disk.set_sector_range(kFirstDataSector, kLastDataSector);
  const int got =
      disk.read_sectors(kCatalogueTrack, kCatalogueTrack >> 1, kCatalogueTrack & 1,
                        kFirstDataSector, kDataSizeCode, catalogue_.data(), kTrackDataSize);
  if (got < kTrackDataSize || !catalogue_.has_game_label()) {
    err_ << format(kNotAGameDiskFormat, index + 1);
    return;
  }

  const int disk_number = catalogue_.disk_number();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const CatalogueEntry entry = catalogue_.entry(slot);
    if (entry.size == 0) continue;
    const std::string name = output_name(disk_number, slot);
    out_ << format(kSlotLineFormat, name.c_str(), entry.start_track, entry.start_offset,
                   entry.size);
    extract_entry(disk, place, name, entry);
  }
}

bool Extraction::enter_image_directory(int index, const char* image_name, OutputPlace& place) {
  place.directory = format("%03d", index);
  std::error_code error;
  // An existing directory is fine; anything else standing there is not. A directory
  // just made needs no second look.
  if (!fs::create_directory(place.directory, error) && !fs::is_directory(place.directory)) {
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    report("cannot create directory", place.directory, reason(error));
    return false;
  }
  out_ << format(kImageLineFormat, image_name, place.directory.c_str());
  return true;
}

void Extraction::extract_entry(d88::D88File& disk, const OutputPlace& place,
                               const std::string& name, const CatalogueEntry& entry) {
  const int wanted = entry.start_offset + entry.size;
  // A short read must leave zeros, not what an earlier file left in the window.
  std::fill_n(window_.data(), wanted, std::uint8_t{0});
  const int track = entry.start_track;
  const int got = disk.read_sectors(track, track >> 1, track & 1, kFirstDataSector, kDataSizeCode,
                                    window_.data(), wanted);
  if (got == 0) return;

  const std::string path = place.path_of(name);
  if (!write_file(path, window_.data() + entry.start_offset,
                  static_cast<std::size_t>(entry.size))) {
    return;
  }
  if (got < wanted) {
    const int readable = got > entry.start_offset ? got - entry.start_offset : 0;
    err_ << format(kPartialReadFormat, kProgramName, path.c_str(), readable, entry.size);
  }
}

bool Extraction::write_file(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    report("cannot create", path, std::strerror(errno));
    return false;
  }
  // One write straight to the file, so a failure shows here and not at some later flush.
  std::setvbuf(file, nullptr, _IONBF, 0);
  errno = 0;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;

  if (written) error = errno;
  report("cannot write", path, std::strerror(error != 0 ? error : EIO));
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
  return false;
}

}  // namespace

int run_extraction(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kProgramName;
    err << format(kUsageFormat, program);
    return 1;
  }
  const bool flat = argc >= 3 && std::strcmp(argv[2], "-d") == 0;

  d88::D88File disk;
  if (!disk.open(argv[1])) {
    err << kOpenFailed;
    return 1;
  }
  Extraction extraction(flat, out, err);
  return extraction.run(disk) ? 0 : 1;
}

}  // namespace talvenrode
