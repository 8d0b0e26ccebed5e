#ifndef TOOLKIT_D88_INPUT_H
#define TOOLKIT_D88_INPUT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "extract/catalogue.h"

namespace talvenrode {
class InputStream;
}

namespace talvenrode::toolkit {

class Messages;

/// How much of the D88 file a subcommand needs in memory.
enum class Reading {
  kAsNeeded,  // what the reader reads as it goes; a file on disk stays there
  kWhole,     // every byte of it, trailing bytes too, as insert copies them
};

/// The D88 file a subcommand reads, named on the command line by its path or as "-" for
/// standard input. A pipe, a FIFO or anything else that can only be read as it comes is
/// read into memory as far as its images reach (with a header past the last), so that
/// it costs what a file of the same images costs; a file on disk is read where it lies.
class D88Input {
 public:
  /// `argument` as the command line gives it, UTF-8.
  explicit D88Input(std::string argument);

  /// As the command line gives it, which is what `list --json` calls the file.
  const std::string& argument() const { return argument_; }
  /// As messages name it: the path with the platform's separators, or "standard input".
  const std::string& shown() const { return shown_; }
  /// The file that no output may replace; empty when there is none, as for a pipe.
  const std::filesystem::path& file() const { return file_; }

  /// Opens it into disk(), reading it as `reading` says. Refuses, with an error, a file
  /// that cannot be opened or read and one that is plainly not a D88 file: a directory,
  /// a terminal, a file shorter than one image header, or one whose first image records a
  /// size below that. Reads past the quirks of real files, warning of a last image cut
  /// short and of images past the 64th, which are not read; trailing bytes after the last
  /// image pass unremarked.
  bool open(Reading reading, Messages& messages);

  d88::D88File& disk() { return disk_; }
  /// Every byte of it, after an open with Reading::kWhole.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  bool open_file(Reading reading, Messages& messages);
  bool read_stream(InputStream& stream, Reading reading, Messages& messages);

  std::string argument_;
  std::string shown_;
  std::filesystem::path file_;
  std::vector<std::uint8_t> bytes_;
  d88::D88File disk_;
};

/// `index` and the name of the current image of `disk` as messages name an image:
/// `image 1 "UTILITY DISK"`, with the name escaped as d88info escapes it.
std::string image_label(int index, const char* name);

/// Why an image is not a disk of the game, as messages and the table say it.
const char* not_a_game_disk_because(DiskCheck check);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_D88_INPUT_H
