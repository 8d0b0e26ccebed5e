#include "insert/edited_files.h"

#include <cerrno>
#include <system_error>

#include "disk/layout.h"
#include "platform/error_number.h"
#include "platform/file_bytes.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// A file any larger cannot be put back, whatever it holds, so it is not read.
constexpr std::size_t kLargestRead = 0xFFFF;

/// Adds the names of what is in `directory` that is not itself a directory, after
/// `prefix`; true when it could be listed.
bool add_files(const fs::path& directory, const std::string& prefix,
               std::vector<std::string>& paths, std::error_code& error,
               std::vector<std::string>* subdirectories) {
  fs::directory_iterator it(directory, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().u8string();
    std::error_code looked;
    if (!it->is_directory(looked)) {
      paths.push_back(prefix + name);
    } else if (subdirectories != nullptr && is_image_directory_name(name)) {
      subdirectories->push_back(name);
    }
  }
  return !error;
}

}  // namespace

void DirectoryEdits::read(const std::string& path, EditedFile& file) {
  const int error = read_file_bytes(root_ / fs::u8path(path), kLargestRead, file.bytes, file.size);
  file.error = error;
  if (error == 0) {
    file.status = EditedFile::Status::kRead;
  } else if (error == ENOENT || error == ENOTDIR) {
    file.status = EditedFile::Status::kAbsent;  // nothing there, or no directory for it
    file.error = 0;
  } else {
    file.status = EditedFile::Status::kFailed;
  }
}

int DirectoryEdits::list(std::vector<std::string>& paths) {
  std::error_code error;
  std::vector<std::string> subdirectories;
  if (!add_files(root_, "", paths, error, &subdirectories)) return errno_of(error, EIO);
  // A directory of an image that cannot be listed only hides names to warn of: its files
  // are still read by their names.
  for (const std::string& name : subdirectories) {
    add_files(root_ / fs::u8path(name), name + "/", paths, error, nullptr);
  }
  return 0;
}

void MemoryEdits::read(const std::string& path, EditedFile& file) {
  file = EditedFile{};
  const auto it = files.find(path);
  if (it == files.end()) return;
  file.status = EditedFile::Status::kRead;
  file.size = it->second.size();
  if (file.size <= kLargestRead) file.bytes = it->second;
}

int MemoryEdits::list(std::vector<std::string>& paths) {
  for (const auto& [path, bytes] : files) paths.push_back(path);
  return 0;
}

}  // namespace talvenrode
