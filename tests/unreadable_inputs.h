#ifndef TESTS_UNREADABLE_INPUTS_H
#define TESTS_UNREADABLE_INPUTS_H

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

/// A path that names something other than a file that can be read at any offset.
struct UnreadableInput {
  std::string what;
  std::string path;  // UTF-8
  int error;         // the reason an open gives
};

/// A directory made in `dir`, and where the platform has them a FIFO made there with no
/// writer, which must not hold an open up, and a character device.
inline std::vector<UnreadableInput> unreadable_inputs(const std::filesystem::path& dir) {
  const std::filesystem::path folder = dir / "folder.d88";
  std::filesystem::create_directory(folder);
  std::vector<UnreadableInput> inputs = {{"a directory", folder.u8string(), EISDIR}};
#if !defined(_WIN32)
  const std::filesystem::path fifo = dir / "fifo.d88";
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  inputs.push_back({"a FIFO", fifo.string(), ESPIPE});
  inputs.push_back({"a character device", "/dev/null", ESPIPE});
#endif
  return inputs;
}

#endif  // TESTS_UNREADABLE_INPUTS_H
