#ifndef COMMANDS_SOURCE_H
#define COMMANDS_SOURCE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace talvenrode::commands {

/// A file a command reads: named by the path its user gave, "-" for standard input, or
/// bytes in memory that a caller with no file system hands over under a name of its own.
class Source {
 public:
  Source() = default;
  /// `argument` as the command line gives it, UTF-8.
  static Source named(std::string argument);
  /// `bytes` read as a file would be, called `name` in what is said of them.
  static Source in_memory(std::string name, std::vector<std::uint8_t> bytes);

  /// The path or "-" as given, or the name of the bytes: what `list --json` calls it.
  const std::string& argument() const { return argument_; }
  bool is_standard_input() const { return !in_memory() && argument_ == "-"; }
  bool in_memory() const { return bytes_ != nullptr; }
  /// As messages name it: the path with the platform's separators, "standard input", or
  /// the name of the bytes.
  const std::string& shown() const { return shown_; }
  /// The file that no output may replace; empty for bytes in memory.
  const std::filesystem::path& file() const { return file_; }
  /// The bytes of a source in memory; empty otherwise.
  const std::vector<std::uint8_t>& bytes() const;

 private:
  std::string argument_;
  std::string shown_;
  std::filesystem::path file_;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

}  // namespace talvenrode::commands

#endif  // COMMANDS_SOURCE_H
