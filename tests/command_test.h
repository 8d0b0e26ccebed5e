#ifndef TESTS_COMMAND_TEST_H
#define TESTS_COMMAND_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

/// A test of one of the commands as its user runs it: the real binary, started in a
/// fresh work directory below a temporary one, with an input D88 file beside it.
class CommandTest : public ::testing::Test {
 protected:
  /// `program` runs in `work`, a directory below the temporary one ("" for that itself).
  explicit CommandTest(std::string program, std::string work = "work")
      : program_(std::move(program)), work_(temp_.path() / work) {
    std::filesystem::create_directories(work_);
  }

  /// The directory the command runs in, and relative paths are taken from.
  const std::filesystem::path& work() const { return work_; }
  /// `path` (UTF-8) below the work directory.
  std::filesystem::path at(const std::string& path) const {
    return work_ / std::filesystem::u8path(path);
  }
  /// Writes `bytes` to `path` below the work directory, making the directories on the way.
  void write(const std::string& path, const d88test::Bytes& bytes) {
    std::filesystem::create_directories(at(path).parent_path());
    ASSERT_TRUE(d88test::write_file(at(path), bytes)) << path;
  }
  d88test::Bytes read(const std::string& path) const { return d88test::read_file(at(path)); }
  /// Empties the work directory.
  void clear_work() {
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
  }

  /// The input D88 file, beside the work directory (or in it, when that is the temporary
  /// directory itself), by its absolute path.
  std::string input() const { return (temp_.path() / "input.d88").u8string(); }
  void write_input(const d88test::Bytes& bytes) {
    ASSERT_TRUE(d88test::write_file(std::filesystem::u8path(input()), bytes));
  }

  CommandResult run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_command(program_, args, work_, options);
  }
  CommandResult run(const std::vector<std::string>& args, ErrorStream error_stream) {
    RunOptions options;
    options.error_stream = error_stream;
    return run(args, options);
  }
  /// Runs with `bytes` piped into standard input.
  CommandResult run_piped(const std::vector<std::string>& args, const d88test::Bytes& bytes) {
    RunOptions piped;
    piped.input = std::string(bytes.begin(), bytes.end());
    return run(args, piped);
  }

  TempDir temp_;

 private:
  std::string program_;
  std::filesystem::path work_;
};

#endif  // TESTS_COMMAND_TEST_H
