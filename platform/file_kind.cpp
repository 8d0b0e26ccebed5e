/*
 * Sorts what stands at a path or behind a descriptor into one set of kinds, and words them for
 * messages. Both path lookups hand their status and error code to kind_of, which alone decides
 * whether an absence is plain or a failed look; the descriptor lookup reads the mode bits itself.
 */
#include "platform/file_kind.h"

#include <cerrno>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/error_number.h"

namespace talvenrode {

namespace fs = std::filesystem;

namespace {

FileKind kind_of(const fs::file_status& status, const std::error_code& looked, int& error) {
  error = 0;
  switch (status.type()) {
    // `looked` may be set for a missing path too; it is passed over, so plain absence leaves
    // `error` at 0.
    case fs::file_type::not_found:
      return FileKind::kMissing;
    case fs::file_type::none:
      // EIO stands in when the code has no errno value, so a failed look never passes for plain
      // absence.
      error = errno_of(looked, EIO);
      return FileKind::kMissing;
    case fs::file_type::regular:
      return FileKind::kRegular;
    case fs::file_type::directory:
      return FileKind::kDirectory;
    case fs::file_type::symlink:
      return FileKind::kSymlink;
    case fs::file_type::fifo:
      return FileKind::kFifo;
    case fs::file_type::socket:
      return FileKind::kSocket;
    case fs::file_type::character:
      return FileKind::kCharacterDevice;
    case fs::file_type::block:
      return FileKind::kBlockDevice;
    // Also takes file_type::unknown, something that exists but whose type could not be told.
    default:
      return FileKind::kOther;
  }
}

}  // namespace

FileKind file_kind_at(const fs::path& path, int& error) {
  std::error_code looked;
  const fs::file_status status = fs::symlink_status(path, looked);
  return kind_of(status, looked, error);
}

FileKind file_kind_behind(const fs::path& path, int& error) {
  std::error_code looked;
  // A dangling link comes out as kMissing with no error, where file_kind_at says kSymlink.
  const fs::file_status status = fs::status(path, looked);
  return kind_of(status, looked, error);
}

#if !defined(_WIN32)
FileKind file_kind_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return FileKind::kMissing;
  // The mask drops the permission bits: on Linux 0100644 becomes 0100000, which is S_IFREG.
  switch (status.st_mode & S_IFMT) {
    case S_IFREG:
      return FileKind::kRegular;
    case S_IFDIR:
      return FileKind::kDirectory;
    case S_IFLNK:
      return FileKind::kSymlink;
    case S_IFIFO:
      return FileKind::kFifo;
    case S_IFSOCK:
      return FileKind::kSocket;
    case S_IFCHR:
      return FileKind::kCharacterDevice;
    case S_IFBLK:
      return FileKind::kBlockDevice;
    default:
      return FileKind::kOther;
  }
}
#endif

const char* file_kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::kMissing:
      return "nothing";
    case FileKind::kRegular:
      return "a regular file";
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kSymlink:
      return "a symbolic link";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kSocket:
      return "a socket";
    case FileKind::kCharacterDevice:
      return "a character device";
    case FileKind::kBlockDevice:
      return "a block device";
    // With no default label, compilers can warn when a new kind has no name here.
    case FileKind::kOther:
      break;
  }
  return "a file of another kind";
}

}  // namespace talvenrode
