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
/// `prefix`, and those of its directories to `subdirectories`: all of them if `any`,
/// else those whose names are three digits. True when it could be listed.
bool add_files(const fs::path& directory, const std::string& prefix,
               std::vector<std::string>& paths, std::error_code& error,
               std::vector<std::string>* subdirectories, bool any) {
  fs::directory_iterator it(directory, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().u8string();
    std::error_code looked;
    if (!it->is_directory(looked)) {
      paths.push_back(prefix + name);
    } else if (subdirectories != nullptr && (any || is_image_directory_name(name))) {
      subdirectories->push_back(name);
    }
  }
  return !error;
}

}  // namespace

void DirectoryEdits::read(const std::string& path, EditedFile& file) {
  // One path made for each file rather than two joined: there is a file for each slot.
  const fs::path at = fs::u8path(prefix_ + path);
  // Held against what is written as it is opened, with no look more at each file.
  const int error =
      read_file_bytes(at, kLargestRead, file.bytes, file.size, written_, file.written);
  if (error == 0 && file.written) {
    file.status = EditedFile::Status::kFailed;
    file.error = 0;
    file.kind = FileKind::kRegular;
    return;
  }
  file.error = error;
  file.kind = FileKind::kRegular;
  if (error == 0) {
    file.status = EditedFile::Status::kRead;
  } else if (error == ENOENT || error == ENOTDIR) {
    file.status = EditedFile::Status::kAbsent;  // nothing there, or no directory for it
    file.error = 0;
  } else {
    file.status = EditedFile::Status::kFailed;
    if (error == ESPIPE || error == EISDIR) {
      // A FIFO, a device, a directory: what it is says more than "Illegal seek".
      int ignored = 0;
      file.kind = file_kind_behind(at, ignored);
      if (file.kind != FileKind::kRegular && file.kind != FileKind::kMissing) file.error = 0;
    }
  }
}

int DirectoryEdits::list(std::vector<std::string>& paths, bool deeper) {
  std::error_code error;
  std::vector<std::string> subdirectories;
  if (!add_files(root_, "", paths, error, &subdirectories, true)) return errno_of(error, EIO);
  // A directory that cannot be listed only hides names to warn of: the files of an
  // image's directory are still read by their names.
  for (const std::string& name : subdirectories) {
    std::vector<std::string> below;
    const bool image = is_image_directory_name(name);
    if (!image && !deeper) continue;
    add_files(root_ / fs::u8path(name), name + "/", paths, error, deeper ? &below : nullptr, false);
    for (const std::string& inner : below) {
      add_files(root_ / fs::u8path(name) / fs::u8path(inner), name + "/" + inner + "/", paths,
                error, nullptr, false);
    }
  }
  return 0;
}

bool DirectoryEdits::has(const std::string& path) {
  int ignored = 0;
  return file_kind_behind(root_ / fs::u8path(path), ignored) != FileKind::kMissing;
}

void MemoryEdits::read(const std::string& path, EditedFile& file) {
  file = EditedFile{};
  const auto it = files.find(path);
  if (it == files.end()) return;
  file.status = EditedFile::Status::kRead;
  file.size = it->second.size();
  if (file.size <= kLargestRead) file.bytes = it->second;
}

int MemoryEdits::list(std::vector<std::string>& paths, bool) {
  for (const auto& [path, bytes] : files) paths.push_back(path);
  return 0;
}

}  // namespace talvenrode
