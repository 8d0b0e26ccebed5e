#ifndef PLATFORM_FILE_IDENTITY_H
#define PLATFORM_FILE_IDENTITY_H

// Which file a path names, or standard output writes to, however it is reached: the one
// home of "is this the file being read?", which every output and standard output ask.

#include <cstdint>
#include <filesystem>

namespace talvenrode {

/// A file as the system tells it from every other: its device and inode (on Windows, the
/// serial number of its volume and its file index).
struct FileIdentity {
  bool known = false;  // false: nothing there, or the system could not say
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

/// Whether `a` and `b` are both known and the same file.
bool same_identity(const FileIdentity& a, const FileIdentity& b);

/// The file that `path` leads to, following its links.
FileIdentity identity_of(const std::filesystem::path& path);

/// The file open as descriptor `fd`.
FileIdentity identity_of_descriptor(int fd);

/// Whether `a` and `b` are the same file, however each is named (links, hard links, "..");
/// false when either names nothing or cannot be looked at.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

/// The file standard output writes to, when writing it would write over bytes that a path
/// can name: a regular file or a block device (on Windows, a disk file), however it was
/// opened, at whatever offset. Unknown for anything else, which holds no bytes a command
/// reads: a terminal, a pipe or FIFO, a socket, a character device such as /dev/null, and
/// standard output closed.
FileIdentity standard_output_identity();

/// Whether standard output writes over the file that `path` leads to: the look every
/// command takes before it reads a file its output must not reach.
bool standard_output_is(const std::filesystem::path& path);

}  // namespace talvenrode

#endif  // PLATFORM_FILE_IDENTITY_H
