/*
 * Turns the error codes of std::filesystem and of Windows into errno values, the one form in which
 * callers pass reasons on.
 */
#include "platform/error_number.h"

#include <cerrno>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace talvenrode {

int errno_of(const std::error_code& error, int otherwise) {
  if (!error) return otherwise;
  if (error.category() == std::generic_category()) return error.value();
  // A raw Windows code must not pass as errno: ERROR_PATH_NOT_FOUND is 3, which errno reads as
  // ESRCH, but its condition is ENOENT. A code without a portable counterpart keeps its own
  // category and yields `otherwise`.
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : otherwise;
}

#if defined(_WIN32)
int errno_of_windows_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}
#endif

}  // namespace talvenrode
