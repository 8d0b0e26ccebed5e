#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/descriptor.h"
#include "platform/error_number.h"
#include "platform/file_identity.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

void remove_if_regular(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
}

// The platform-specific part: creating the file without first truncating what is there,
// and writing it in one go.

#if defined(_WIN32)

OutputResult create_and_write(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                              const fs::path& input, Existing existing) {
  std::FILE* file = nullptr;
  if (existing == Existing::kKeep) {
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      return errno == EEXIST ? OutputResult{OutputFailure::kExists, 0}
                             : OutputResult{OutputFailure::kCannotCreate, errno};
    }
    file = _fdopen(fd, "wb");
    if (file == nullptr) {
      const int error = errno;
      _close(fd);
      return {OutputFailure::kCannotCreate, error};
    }
  } else {
    if (same_file(path, input)) return {OutputFailure::kIsTheInput, 0};
    file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return {OutputFailure::kCannotCreate, errno};
  }
  // One write straight to the file, so a failure shows here and not at some later flush.
  std::setvbuf(file, nullptr, _IONBF, 0);
  errno = 0;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return {};
  if (written) error = errno;
  return {OutputFailure::kCannotWrite, error != 0 ? error : EIO};
}

#else

/// Opens what is at `path` already, for writing it whole, if it is a regular file.
int open_existing(const fs::path& path, OutputResult& result) {
  // Without O_NONBLOCK, opening a FIFO would wait for a reader, maybe for ever; without a
  // reader it fails with ENXIO, as it does for a socket, so the path says what it was.
  // O_CREAT makes the file a dangling link leads to.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    int ignored = 0;
    const FileKind kind = file_kind_behind(path, ignored);
    const bool refused =
        kind != FileKind::kMissing && kind != FileKind::kRegular && kind != FileKind::kDirectory;
    result = refused ? OutputResult{OutputFailure::kNotRegular, 0, kind}
                     : OutputResult{OutputFailure::kCannotCreate, error};
    return -1;
  }
  const FileKind kind = file_kind_of(fd);
  if (kind != FileKind::kRegular) {
    ::close(fd);
    result = {OutputFailure::kNotRegular, 0, kind};
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    result = {OutputFailure::kCannotCreate, errno};
    ::close(fd);
    return -1;
  }
  return fd;
}

int open_for_writing(const fs::path& path, const fs::path& input, Existing existing,
                     OutputResult& result) {
  // A new file cannot be the input; only one that is there already needs the look.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  if (errno != EEXIST) {
    result = {OutputFailure::kCannotCreate, errno};
    return -1;
  }
  if (existing == Existing::kKeep) {
    result = {OutputFailure::kExists, 0};
    return -1;
  }
  if (same_file(path, input)) {
    result = {OutputFailure::kIsTheInput, 0};
    return -1;
  }
  return open_existing(path, result);
}

OutputResult create_and_write(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                              const fs::path& input, Existing existing) {
  OutputResult result;
  const int fd = open_for_writing(path, input, existing, result);
  if (fd < 0) return result;
  int error = write_all(fd, bytes, size);
  const int closed = close_descriptor(fd);
  if (error == 0) error = closed;
  if (error == 0) return {};
  return {OutputFailure::kCannotWrite, error};
}

#endif

/// With Existing::kKeepIfDifferent, what stands at `path` already: the input, a regular
/// file whose bytes are, or are not, `bytes`, or anything else (kNone, not unchanged: the
/// create refuses what it must). Reads no further than one byte past `size`.
OutputResult compare_existing(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                              const fs::path& input) {
  int error = 0;
  if (file_kind_behind(path, error) != FileKind::kRegular) return {};
  if (same_file(path, input)) return {OutputFailure::kIsTheInput, 0};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {OutputFailure::kCannotCreate, errno != 0 ? errno : EACCES};
  constexpr std::size_t kPiece = 1 << 16;
  std::vector<char> piece(kPiece);
  std::size_t at = 0;
  for (;;) {
    const std::size_t wanted = std::min(kPiece, size - at + 1);
    file.read(piece.data(), static_cast<std::streamsize>(wanted));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > size - at || std::memcmp(piece.data(), bytes + at, got) != 0) {
      return {OutputFailure::kDiffers, 0};
    }
    at += got;
    if (got < wanted) break;
  }
  if (file.bad()) return {OutputFailure::kCannotCreate, EIO};
  if (at != size) return {OutputFailure::kDiffers, 0};
  OutputResult same;
  same.unchanged = true;
  return same;
}

}  // namespace

OutputResult make_directory(const fs::path& path, Parents parents) {
  std::error_code created;
  const bool made = parents == Parents::kMake ? fs::create_directories(path, created)
                                              : fs::create_directory(path, created);
  if (made) return {};
  // An existing directory is fine; anything else standing there, or a loop of links,
  // is not. Of one directory, the look tells best what stands there; of a path of many,
  // the making tells which part could not be made.
  std::error_code looked;
  if (fs::is_directory(path, looked)) return {};
  const std::error_code& first = parents == Parents::kMake ? created : looked;
  const std::error_code& second = parents == Parents::kMake ? looked : created;
  const int error = first ? errno_of(first, ENOTDIR) : errno_of(second, ENOTDIR);
  return {OutputFailure::kCannotCreateDirectory, error};
}

OutputResult write_output_file(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                               const fs::path& input, Existing existing) {
  if (existing == Existing::kKeepIfDifferent) {
    // Created where nothing is there, at no more cost than any new file; else compared.
    OutputResult result = create_and_write(path, bytes, size, input, Existing::kKeep);
    if (result.failure != OutputFailure::kExists) {
      if (result.failure == OutputFailure::kCannotWrite) remove_if_regular(path);
      return result;
    }
    result = compare_existing(path, bytes, size, input);
    if (!result.ok() || result.unchanged) return result;
    existing = Existing::kReplace;  // no regular file: the create says what it is
  }
  const OutputResult result = create_and_write(path, bytes, size, input, existing);
  if (result.failure == OutputFailure::kCannotWrite) remove_if_regular(path);
  return result;
}

}  // namespace talvenrode
