#ifndef TOOLKIT_D88_INPUT_H
#define TOOLKIT_D88_INPUT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"

namespace talvenrode {
class InputStream;
}

namespace talvenrode::toolkit {

class Messages;

/// How much of the D88 file a subcommand needs, and where.
enum class Reading {
  kAsNeeded,  // its images, as the reader reads them; a file on disk stays there
  kToCopy,    // its images and the bytes after them, as insert copies them; a file on disk
              // stays there
  kWhole,     // every byte of it in memory, as diff compares them
};

/// The D88 file a subcommand reads, named on the command line by its path or as "-" for
/// standard input. A pipe, a FIFO or anything else that can only be read as it comes is
/// read into memory as far as its images reach (with a header past the last), or to its
/// end where the bytes after them are wanted too, if they are no more than the images
/// hold; so it costs what a file of the same images costs. A file on disk is read where
/// it lies, unless Reading::kWhole asks for it in memory.
class D88Input {
 public:
  /// `argument` as the command line gives it, UTF-8.
  explicit D88Input(std::string argument);

  /// As the command line gives it, which is what `list --json` calls the file.
  const std::string& argument() const { return argument_; }
  /// Whether it is "-", standard input, which can be read only once.
  bool is_standard_input() const { return argument_ == "-"; }
  /// As messages name it: the path with the platform's separators, or "standard input".
  const std::string& shown() const { return shown_; }
  /// The file that no output may replace; empty when there is none, as for a pipe.
  const std::filesystem::path& file() const { return file_; }

  /// Opens it into d88(), reading it as `reading` says. Refuses, with an error, a file
  /// that cannot be opened or read and one that is plainly not a D88 file: a directory,
  /// a terminal, a file shorter than one image header, or one whose first image records a
  /// size below that. Reads past the quirks of real files, warning of a last image cut
  /// short and of images past the 64th, which are not read; trailing bytes after the last
  /// image pass unremarked.
  bool open(Reading reading, Messages& messages);

  d88::D88File& d88() { return d88_; }
  /// Whether d88() reads bytes(), as after an open with Reading::kWhole or of a pipe or
  /// FIFO; else it reads the file on disk.
  bool in_memory() const { return in_memory_; }
  /// What was read into memory: every byte of it after an open with Reading::kWhole.
  /// d88() reads them, also where the caller has changed them.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  bool open_file(Reading reading, Messages& messages);
  bool read_stream(InputStream& stream, Reading reading, Messages& messages);

  std::string argument_;
  std::string shown_;
  std::filesystem::path file_;
  std::vector<std::uint8_t> bytes_;
  bool in_memory_ = false;
  d88::D88File d88_;
};

/// `index` and the name of the current image of `disk` as messages name an image:
/// `image 1 "UTILITY DISK"`, with the name escaped as d88info escapes it.
std::string image_label(int index, const char* name);

/// Why an image is not a disk of the game, as messages and the table say it.
const char* not_a_game_disk_because(DiskCheck check);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_D88_INPUT_H
