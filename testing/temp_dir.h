#ifndef TESTING_TEMP_DIR_H
#define TESTING_TEMP_DIR_H

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

/// A fresh, empty directory that is removed with everything in it at the end of scope.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("talvenrode-test-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(path_));
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif  // TESTING_TEMP_DIR_H
