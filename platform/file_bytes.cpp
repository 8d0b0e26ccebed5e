#include "platform/file_bytes.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/descriptor.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// The platform-specific part: a descriptor and its size.

#if defined(_WIN32)

using Stat = struct _stat64;

int open_for_reading(const fs::path& path) {
  const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
  // Windows refuses to open a directory at all, and says only that access is denied.
  std::error_code ignored;
  if (fd < 0 && errno == EACCES && fs::is_directory(path, ignored)) errno = EISDIR;
  return fd;
}
int stat_of(int fd, Stat& stat) { return _fstat64(fd, &stat); }
bool is_block_device(const Stat&) { return false; }
// Windows' status holds no file index: the handle is asked.
FileIdentity identity_in(int fd, const Stat&) { return identity_of_descriptor(fd); }

#else

using Stat = struct stat;

// Without O_NONBLOCK, opening a FIFO would wait for a writer, maybe for ever; the flag
// changes nothing for the kinds of file that are read.
int open_for_reading(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
int stat_of(int fd, Stat& stat) { return ::fstat(fd, &stat); }
bool is_block_device(const Stat& stat) { return S_ISBLK(stat.st_mode); }
FileIdentity identity_in(int, const Stat& stat) {
  FileIdentity identity;
  identity.known = true;
  identity.device = static_cast<std::uint64_t>(stat.st_dev);
  identity.index = static_cast<std::uint64_t>(stat.st_ino);
  return identity;
}

#endif

constexpr std::size_t kChunk = 64 * 1024;

/// Reads from `fd` until its end, or until more than `limit` bytes have come; room for
/// `expected` bytes and the read that finds the end is made at once. A file that says its
/// size ends there once that many bytes have come, in one read with one byte to spare:
/// one that grows meanwhile is read as it was, and a read more for each edited file,
/// only to find its end, costs insert a tenth of its time.
int read_to_end(int fd, std::size_t limit, std::size_t expected, std::vector<std::uint8_t>& bytes) {
  // A file that says its size gets room for it and the read that finds its end, and no
  // more: making room clears it, and most edited files are small.
  bytes.resize(expected == 0 ? kChunk : expected + (expected < SIZE_MAX - 1 ? 1 : 0));
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(done + kChunk);
    const long long got = read_some(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0) return errno;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (done > limit || (expected != 0 && done == expected)) break;
  }
  bytes.resize(done);
  return 0;
}

/// Reads what `fd` holds, to its end: a regular file's size is only what it says of
/// itself, and a file under /proc says 0 whatever it holds.
int read_open(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes, std::uint64_t& size,
              const FileIdentity* other, bool* is_other) {
  Stat stat{};
  if (stat_of(fd, stat) != 0) return errno;
  if (other != nullptr && other->known && same_identity(identity_in(fd, stat), *other)) {
    *is_other = true;
    return 0;
  }
  if ((stat.st_mode & S_IFMT) == S_IFDIR) return EISDIR;
  // Like the reader, take only what can be read at any offset: a FIFO or a terminal could
  // keep a read waiting for ever.
  if (!is_block_device(stat) && (stat.st_mode & S_IFMT) != S_IFREG) return ESPIPE;
  const bool regular = (stat.st_mode & S_IFMT) == S_IFREG;
  const auto recorded = regular ? static_cast<std::uint64_t>(stat.st_size) : 0;
  if (recorded > limit) {
    size = recorded;  // too large whatever it holds, so not read
    return 0;
  }
  const int error = read_to_end(fd, limit, static_cast<std::size_t>(recorded), bytes);
  size = bytes.size();
  if (size > limit) bytes.clear();
  return error;
}

}  // namespace

namespace {

int read_file_bytes(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                    std::uint64_t& size, const FileIdentity* other, bool* is_other) {
  bytes.clear();
  size = 0;
  const int fd = open_for_reading(path);
  if (fd < 0) return errno;
  int error;
  try {
    error = read_open(fd, limit, bytes, size, other, is_other);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  close_descriptor(fd);
  if (error != 0) bytes.clear();
  return error;
}

}  // namespace

int read_file_bytes(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                    std::uint64_t& size) {
  return read_file_bytes(path, limit, bytes, size, nullptr, nullptr);
}

int read_file_bytes(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                    std::uint64_t& size, const FileIdentity& other, bool& is_other) {
  is_other = false;
  return read_file_bytes(path, limit, bytes, size, &other, &is_other);
}

}  // namespace talvenrode
