#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/descriptor.h"
#include "platform/error_number.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

void remove_if_regular(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
}

/// Writes `size` bytes to `fd` in one go and closes it, so a failure shows here and not at
/// some later flush.
OutputResult write_and_close(int fd, const std::uint8_t* bytes, std::size_t size) {
  int error = write_all(fd, bytes, size);
  const int closed = close_descriptor(fd);
  if (error == 0) error = closed;
  if (error == 0) return {};
  return {OutputFailure::kCannotWrite, error};
}

// The platform-specific part: creating a file where nothing is, and opening what is there
// for writing it whole without first truncating it unlooked at.

#if defined(_WIN32)

int create_new(const fs::path& path, OutputResult& result) {
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    result = errno == EEXIST ? OutputResult{OutputFailure::kExists, 0}
                             : OutputResult{OutputFailure::kCannotCreate, errno};
  }
  return fd;
}

// Windows has no FIFOs or sockets, and refuses to open a directory for writing.
int open_in_place(const fs::path& target, OutputResult& result) {
  const int fd =
      _wopen(target.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) result = {OutputFailure::kCannotCreate, errno};
  return fd;
}

#else

int create_new(const fs::path& path, OutputResult& result) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    result = errno == EEXIST ? OutputResult{OutputFailure::kExists, 0}
                             : OutputResult{OutputFailure::kCannotCreate, errno};
  }
  return fd;
}

int open_in_place(const fs::path& target, OutputResult& result) {
  // Without O_NONBLOCK, opening a FIFO would wait for a reader, maybe for ever; without a
  // reader it fails with ENXIO, as it does for a socket, so the path says what it was.
  // O_CREAT makes the file a dangling link leads to.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    int ignored = 0;
    const FileKind kind = file_kind_behind(target, ignored);
    // A directory the system refuses to open for writing, and its reason is what is said
    // of it, as extraction always has.
    const bool refused = !may_write_over(kind) && kind != FileKind::kDirectory;
    result = refused ? OutputResult{OutputFailure::kNotRegular, 0, kind}
                     : OutputResult{OutputFailure::kCannotCreate, error};
    return -1;
  }
  // What was opened is what the rule is asked of, whatever stood there a moment before.
  const FileKind kind = file_kind_of(fd);
  if (kind == FileKind::kMissing || !may_write_over(kind)) {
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

#endif

/// With Existing::kKeepIfDifferent, whether the regular file at `target`, which is not the
/// input, holds `bytes`: `unchanged`, or kDiffers. Reads no further than one byte past
/// `size`.
OutputResult compare_existing(const fs::path& target, const std::uint8_t* bytes, std::size_t size) {
  std::ifstream file(target, std::ios::binary);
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

OutputResult write_in_place(const OutputPath& output, const std::uint8_t* bytes, std::size_t size) {
  OutputResult result;
  const int fd = open_in_place(output.target, result);
  if (fd < 0) return result;
  result = write_and_close(fd, bytes, size);
  if (result.failure == OutputFailure::kCannotWrite) remove_if_regular(output.target);
  return result;
}

OutputResult write_output_file(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                               const fs::path& input, Existing existing) {
  // Where nothing stands, nothing can be refused: the file is made at no more cost than
  // one open, one write and one close.
  OutputResult result;
  const int fd = create_new(path, result);
  if (fd >= 0) {
    result = write_and_close(fd, bytes, size);
    if (result.failure == OutputFailure::kCannotWrite) remove_if_regular(path);
    return result;
  }
  if (result.failure != OutputFailure::kExists || existing == Existing::kKeep) return result;
  const OutputPath output = prepare_output(path, OutputMode::kInPlace);
  if (!output.ok()) return {OutputFailure::kCannotCreate, output.error != 0 ? output.error : EIO};
  if (would_replace(output, input)) return {OutputFailure::kIsTheInput, 0};
  if (existing == Existing::kKeepIfDifferent && output.kind == FileKind::kRegular) {
    return compare_existing(output.target, bytes, size);
  }
  return write_in_place(output, bytes, size);
}

}  // namespace talvenrode
