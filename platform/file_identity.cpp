/*
 * Asks the system for the pair of numbers that marks out a file, and compares such pairs. Each
 * platform's half supplies the same lookups, by path, by descriptor and for standard output, and
 * the functions after the conditional block are written once on top of them. A lookup that fails
 * returns a default FileIdentity, with known false, and no reason for the failure. Nothing is
 * cached, so an answer holds for the moment of the call.
 */
#include "platform/file_identity.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <cstdint>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// The platform-specific part: asking the system for a file's identity.

#if defined(_WIN32)

FileIdentity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!GetFileInformationByHandle(handle, &information)) return {};
  FileIdentity identity;
  identity.known = true;
  identity.device = information.dwVolumeSerialNumber;
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32:
  // halves 1 and 5 give 0x100000005.
  identity.index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return identity;
}

FileIdentity identity_at(const fs::path& path) {
  // No access asked for, and every sharing allowed: it is only looked at, and may be open
  // for writing elsewhere. Links are followed; a directory needs backup semantics.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const FileIdentity identity = identity_of_handle(file);
  CloseHandle(file);
  return identity;
}

FileIdentity identity_of_open(int fd) {
  // The handle still belongs to the descriptor, so unlike the one identity_at opens it is not
  // closed here.
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) return {};
  return identity_of_handle(reinterpret_cast<HANDLE>(handle));
}

FileIdentity standard_output_at() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return {};
  // A console and the NUL device are FILE_TYPE_CHAR, a pipe FILE_TYPE_PIPE.
  if (GetFileType(handle) != FILE_TYPE_DISK) return {};
  return identity_of_handle(handle);
}

#else

FileIdentity identity_of_status(const struct stat& status) {
  FileIdentity identity;
  identity.known = true;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

FileIdentity identity_at(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return identity_of_status(status);
}

FileIdentity identity_of_open(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {};
  return identity_of_status(status);
}

FileIdentity standard_output_at() {
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) != 0) return {};
  // A terminal or /dev/null has a device and inode too, so without this test it would match a path
  // that names it.
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) return {};
  return identity_of_status(status);
}

#endif

}  // namespace

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  // Unknown identities both hold 0 and 0, so without the known tests two missing files would
  // compare as the same. The index alone is not enough, as it can repeat on another device.
  return a.known && b.known && a.device == b.device && a.index == b.index;
}

FileIdentity identity_of(const fs::path& path) {
  if (path.empty()) return {};
  return identity_at(path);
}

FileIdentity identity_of_descriptor(int fd) { return identity_of_open(fd); }

bool same_file(const fs::path& a, const fs::path& b) {
  return same_identity(identity_of(a), identity_of(b));
}

FileIdentity standard_output_identity() { return standard_output_at(); }

bool standard_output_is(const fs::path& path) {
  const FileIdentity out = standard_output_identity();
  // Testing known first spares the look at path when output goes to a terminal or a pipe.
  return out.known && same_identity(out, identity_of(path));
}

}  // namespace talvenrode
