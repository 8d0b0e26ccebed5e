#ifndef PLATFORM_FILE_KIND_H
#define PLATFORM_FILE_KIND_H

#include <filesystem>

namespace talvenrode {

/// What stands at a path.
enum class FileKind {
  kMissing,
  kRegular,
  kDirectory,
  kSymlink,
  kFifo,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kOther,
};

/// What stands at `path`, the link itself if it is one. kMissing when nothing is there,
/// and when the system cannot say (`error` then holds the errno-style reason, else 0).
FileKind file_kind_at(const std::filesystem::path& path, int& error);

/// What `path` leads to, following its links; kMissing as for file_kind_at.
FileKind file_kind_behind(const std::filesystem::path& path, int& error);

#if !defined(_WIN32)
/// What the open descriptor `fd` is; kMissing when fstat fails.
FileKind file_kind_of(int fd);
#endif

/// `kind` as a message names it: "a FIFO", "a directory", "a character device".
const char* file_kind_name(FileKind kind);

}  // namespace talvenrode

#endif  // PLATFORM_FILE_KIND_H
