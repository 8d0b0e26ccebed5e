#ifndef TESTS_OUTPUT_CASES_H
#define TESTS_OUTPUT_CASES_H

// The edges of a command's -o, as one table that every command writing a D88 file runs:
// what stands at the path (nothing, a file, the input, a directory, a link, a FIFO...),
// and what the command must make of it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "testing/tree.h"

/// What stands at -o's path, and what the command makes of it.
struct OutputCase {
  const char* name;
  std::function<void(const std::filesystem::path& dir)>
      prepare;         // beside game.d88 and the other inputs
  std::string output;  // -o's value
  int status;
  std::string err;  // also in the dry run, which the case first runs
  /// What the test's directory holds afterwards, but for the edited files.
  d88test::Tree after;
  std::function<void(const std::filesystem::path& dir)> check =
      nullptr;            // more of the files written
  bool terminal = false;  // standard output is a terminal, else a pipe (for "-")
};

/// The cases for a command that reads game.d88, whose bytes are `input`, and writes
/// `written`; `what` is what it writes, as its refusal to write to a terminal names it
/// ("the D88 file"), and `also` the files the test's directory holds throughout besides
/// game.d88.
std::vector<OutputCase> output_cases(const d88test::Bytes& input, const d88test::Bytes& written,
                                     const std::string& what, const d88test::Tree& also = {});

/// Expects the file at `path` to have permission bits `mode`, and to be owned by `owner`
/// and `group` (POSIX only).
void expect_mode(const std::filesystem::path& path, unsigned mode, unsigned owner, unsigned group);

#endif  // TESTS_OUTPUT_CASES_H
