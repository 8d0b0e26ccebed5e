#ifndef COMMANDS_D88_INPUT_H
#define COMMANDS_D88_INPUT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "d88/d88_file.h"

namespace talvenrode {
class InputStream;
}

namespace talvenrode::commands {

/// How much of the D88 file a command needs, and where.
enum class Reading {
  kAsNeeded,  // its images, as the reader reads them; a file on disk stays there
  kToCopy,    // its images and the bytes after them, as insert copies them; a file on disk
              // stays there
  kWhole,     // every byte of it in memory, as diff compares them
  // Its images, from a file read where it lies, as d88info reads one: every argument is a
  // path ("-" too), and what cannot be read at any offset (a directory, a FIFO) cannot be
  // opened.
  kBySeeking,
};

/// The D88 file a command reads. A pipe, a FIFO or anything else that can only be read as
/// it comes is read into memory as far as its images reach (with a header past the last),
/// or to its end where the bytes after them are wanted too, if they are no more than the
/// images hold; so it costs what a file of the same images costs. A file on disk is read
/// where it lies, unless Reading::kWhole asks for it in memory; bytes in memory are read
/// as they are.
class D88Input {
 public:
  explicit D88Input(Source source) : source_(std::move(source)) {}

  const Source& source() const { return source_; }
  const std::string& argument() const { return source_.argument(); }
  bool is_standard_input() const { return source_.is_standard_input(); }
  const std::string& shown() const { return source_.shown(); }
  const std::filesystem::path& file() const { return source_.file(); }

  /// Opens it into d88(), reading it as `reading` says. Refuses, with an error, a file
  /// that cannot be opened or read and one that is plainly not a D88 file: a directory,
  /// a terminal, a file shorter than one image header, or one whose first image records a
  /// size below that. Reads past the quirks of real files, warning of a last image cut
  /// short and of images past the 64th, which are not read; trailing bytes after the last
  /// image pass unremarked.
  bool open(Reading reading, Report<InputProblem>& report);
  /// The same, saying what it meets in a command's own report, whose problems include
  /// InputProblem.
  template <typename Problem>
  bool open(Reading reading, Report<Problem>& report) {
    Report<InputProblem> part;
    const bool opened = open(reading, part);
    report.take(part);
    return opened;
  }

  d88::D88File& d88() { return d88_; }
  /// Whether d88() reads memory: bytes(), as after an open with Reading::kWhole or of a
  /// pipe or FIFO, or the bytes of a source in memory; else it reads the file on disk.
  bool in_memory() const { return in_memory_; }
  /// What was read into memory: every byte of it after an open with Reading::kWhole, and
  /// of bytes in memory after any open but Reading::kAsNeeded, where d88() reads the
  /// source's own. d88() reads them, also where the caller has changed them.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  bool open_file(Reading reading, Report<InputProblem>& report);
  bool open_seeking(Report<InputProblem>& report);
  bool read_stream(InputStream& stream, Reading reading, Report<InputProblem>& report);
  bool open_bytes(Reading reading, Report<InputProblem>& report);
  bool checked(Report<InputProblem>& report);
  InputProblem problem(InputFault fault, int error = 0) const;

  Source source_;
  std::vector<std::uint8_t> bytes_;
  bool in_memory_ = false;
  d88::D88File d88_;
};

}  // namespace talvenrode::commands

#endif  // COMMANDS_D88_INPUT_H
