#ifndef COMMANDS_WHOLE_OUTPUT_H
#define COMMANDS_WHOLE_OUTPUT_H

// The one file a command writes whole (insert's and patch apply's D88 file, a patch, map's
// SVG): to a path its user names, which is replaced atomically; to standard output, which
// the front end owns and hands over as a sink; or to memory, for a caller with no file
// system. What is said of it is data, as with every command.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "commands/report.h"
#include "platform/contents.h"
#include "platform/output_path.h"
#include "platform/replace_file.h"

namespace talvenrode::commands {

/// Where the bytes go that no path names: standard output as the front end has it, or
/// memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Takes `size` bytes; returns 0, or the errno-style reason they did not arrive.
  virtual int write(const std::uint8_t* bytes, std::size_t size) = 0;
  /// Every byte has been written; returns 0, or why they did not all arrive.
  virtual int finish() { return 0; }
};

/// Bytes gathered in memory.
class MemorySink : public ByteSink {
 public:
  int write(const std::uint8_t* bytes, std::size_t size) override {
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return 0;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

enum class WriteFault {
  kRefused,           // the path cannot be written: `output` says why
  kReplacesInput,     // the path names `what`, a file the command reads
  kCannotReadSource,  // a piece of the bytes could not be had from `source` (`error`)
  kCannotWriteSink,   // standard output did not take them (`error`)
  kCannotReplace,     // replacing the file failed (`replaced`)
  kHardLinks,         // warning: the file's other names keep the old file
  kNothingWritten,    // after another fault: nothing was written to `name` (or "")
};

/// One thing met writing the output named `name` (as given) holding `what`.
struct WriteProblem {
  WriteProblem(WriteFault fault, std::string name, std::string what = {})
      : fault(fault), name(std::move(name)), what(std::move(what)) {}

  WriteFault fault;
  std::string name = {};
  std::string what = {};
  OutputPath output = {};  // as prepared
  ReplaceResult replaced = {};
  std::string source = {};
  int error = 0;
};

/// A command's one whole output.
class WholeOutput {
 public:
  WholeOutput() = default;
  /// A path as the command line gives it (UTF-8), or "-" for `standard_output`; `what`
  /// says what it holds: "the D88 file", "the patch".
  static WholeOutput named(std::string name, std::string what, ByteSink* standard_output);
  /// As named(), with the path prepared already as `output`.
  static WholeOutput prepared(std::string name, std::string what, const OutputPath& output,
                              ByteSink* standard_output);
  /// The bytes go to `sink`, and to no file; what is said of it calls it `shown`.
  static WholeOutput to_sink(std::string what, ByteSink& sink,
                             std::string shown = "standard output");

  /// Lets standard output be a terminal, for text that a terminal may show (an SVG).
  void allow_terminal() { terminal_allowed_ = true; }

  /// Looks at what stands at the path, before any other work: false, having said why, if
  /// it cannot be written.
  bool prepare(Report<WriteProblem>& report);
  /// False, having said why, where writing it would replace `input`, a file the command
  /// reads (empty: none, as for a pipe), however either is named; `what` is what `input` is.
  bool apart_from(const std::filesystem::path& input, const std::string& what,
                  Report<WriteProblem>& report) const;

  bool to_standard_output() const { return sink_ != nullptr; }
  /// As messages name it: the path as given, "standard output", or a sink's own name.
  std::string shown() const;
  const std::string& name() const { return name_; }
  const OutputPath& prepared() const { return output_; }

  /// Warns that the other names of a file with hard links keep the old file.
  void warn_of_links(Report<WriteProblem>& report) const;
  /// Writes `contents`: to the sink as they are, or in place of the file there,
  /// atomically. `source` names what they are read from. False, having said why, if it
  /// failed.
  bool write(Contents& contents, const std::string& source, Report<WriteProblem>& report) const;

  /// The same, saying what they meet in a command's own report, whose problems include
  /// WriteProblem.
  template <typename Problem>
  bool prepare(Report<Problem>& report) {
    return into(report, [&](Report<WriteProblem>& part) { return prepare(part); });
  }
  template <typename Problem>
  bool apart_from(const std::filesystem::path& input, const std::string& what,
                  Report<Problem>& report) const {
    return into(report, [&](Report<WriteProblem>& part) { return apart_from(input, what, part); });
  }
  template <typename Problem>
  void warn_of_links(Report<Problem>& report) const {
    into(report, [&](Report<WriteProblem>& part) {
      warn_of_links(part);
      return true;
    });
  }
  template <typename Problem>
  bool write(Contents& contents, const std::string& source, Report<Problem>& report) const {
    return into(report, [&](Report<WriteProblem>& part) { return write(contents, source, part); });
  }

 private:
  template <typename Problem, typename Step>
  static bool into(Report<Problem>& report, Step step) {
    Report<WriteProblem> part;
    const bool done = step(part);
    report.take(part);
    return done;
  }

  WriteProblem problem(WriteFault fault) const;

  std::string name_;
  std::string shown_;  // a sink's
  std::string what_;
  ByteSink* sink_ = nullptr;
  bool in_memory_ = false;
  bool terminal_allowed_ = false;
  OutputPath output_;
};

}  // namespace talvenrode::commands

#endif  // COMMANDS_WHOLE_OUTPUT_H
