#include "platform/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/descriptor.h"
#include "platform/error_number.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// Enough tries that only a directory we cannot create in at all makes us give up.
constexpr int kNameAttempts = 100;

/// A name in `path`'s directory that no one else is likely to use: hidden on POSIX, and
/// saying what it is to whoever finds one left by a crash.
fs::path temporary_beside(const fs::path& path) {
  static std::random_device seed;
  static std::mt19937 random(seed());
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  const std::string name = "." + path.filename().u8string() + "." + suffix + ".tmp";
  return path.parent_path() / fs::u8path(name);
}

#if defined(_WIN32)

class Temporary {
 public:
  ~Temporary() {
    close();
    if (!name_.empty()) DeleteFileW(name_.c_str());
  }

  int create(const fs::path& beside) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path name = temporary_beside(beside);
      file_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file_ != INVALID_HANDLE_VALUE) {
        name_ = name;
        return 0;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return errno_of_windows_error(GetLastError());
  }

  int write(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
      DWORD wrote = 0;
      if (!WriteFile(file_, bytes, chunk, &wrote, nullptr))
        return errno_of_windows_error(GetLastError());
      if (wrote == 0) return EIO;
      bytes += wrote;
      size -= wrote;
    }
    return 0;
  }

  // Windows keeps no permission bits but the read-only mark, which a file that replaces a
  // read-only one gets once it is in place.
  int keep(const KeptAttributes& keep) {
    read_only_ = keep.known && (keep.mode & 0222) == 0;
    return 0;
  }

  // Windows files are written dense: a hole takes marking the file sparse first.
  int skip(std::size_t size) {
    static const std::uint8_t kZeros[64 * 1024] = {};
    while (size > 0) {
      const std::size_t chunk = size < sizeof kZeros ? size : sizeof kZeros;
      if (const int error = write(kZeros, chunk)) return error;
      size -= chunk;
    }
    return 0;
  }
  int end_at(std::uint64_t) { return 0; }

  int flush() { return FlushFileBuffers(file_) ? 0 : errno_of_windows_error(GetLastError()); }

  int close() {
    if (file_ == INVALID_HANDLE_VALUE) return 0;
    const bool closed = CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : errno_of_windows_error(GetLastError());
  }

  int rename_over(const fs::path& path) {
    // Windows will not replace a read-only file; the mark goes for the move, and comes
    // back if the move fails.
    const DWORD old = GetFileAttributesW(path.c_str());
    const bool marked = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0;
    if (marked) SetFileAttributesW(path.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    if (!MoveFileExW(name_.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const int error = errno_of_windows_error(GetLastError());
      if (marked) SetFileAttributesW(path.c_str(), old);
      return error;
    }
    name_.clear();
    if (read_only_) {
      const DWORD now = GetFileAttributesW(path.c_str());
      if (now != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(path.c_str(), now | FILE_ATTRIBUTE_READONLY);
    }
    return 0;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  fs::path name_;  // empty once there is nothing to remove
  bool read_only_ = false;
};

#else

class Temporary {
 public:
  ~Temporary() {
    close();
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int create(const fs::path& beside) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const fs::path name = temporary_beside(beside);
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        name_ = name;
        return 0;
      }
      if (errno != EEXIST) break;
    }
    return errno;
  }

  int write(const std::uint8_t* bytes, std::size_t size) { return write_all(fd_, bytes, size); }

  /// Leaves `size` bytes of zeros as a hole: the next write lands after them.
  int skip(std::size_t size) {
    return ::lseek(fd_, static_cast<off_t>(size), SEEK_CUR) < 0 ? errno : 0;
  }

  /// Gives the file its whole size, where it ends in a hole.
  int end_at(std::uint64_t size) {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  int keep(const KeptAttributes& keep) {
    if (!keep.known) return 0;
    // The owner first, as changing it may clear bits of the mode. Only root may give a
    // file away, and only to a group it is in may an owner give it; either is as much as
    // can be kept.
    if (::fchown(fd_, keep.owner, keep.group) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), keep.group);
    }
    return ::fchmod(fd_, static_cast<mode_t>(keep.mode & 0777)) == 0 ? 0 : errno;
  }

  int flush() { return ::fsync(fd_) == 0 ? 0 : errno; }

  int close() {
    if (fd_ < 0) return 0;
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : errno;
  }

  int rename_over(const fs::path& path) {
    if (::rename(name_.c_str(), path.c_str()) != 0) return errno;
    name_.clear();
    // The new name must reach the device too. The file is in place by now, whatever
    // this says, so a failure here is no failure of the replacement.
    const fs::path directory = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    return 0;
  }

 private:
  int fd_ = -1;
  fs::path name_;  // empty once there is nothing to remove
};

#endif

/// Writes `contents` to `temporary`, leaving runs of zeros of a hole's size as holes.
int write_contents(Temporary& temporary, Contents& contents) {
  constexpr std::size_t kHole = 64 * 1024;
  const std::uint64_t size = contents.size();
  bool ends_in_hole = false;
  for (std::uint64_t at = 0; at < size;) {
    std::size_t count = 0;
    int error = 0;
    const std::uint8_t* bytes = contents.piece(at, count, error);
    if (bytes == nullptr) return error != 0 ? error : EIO;
    for (std::size_t done = 0; done < count;) {
      const std::size_t run = std::min(kHole, count - done);
      const std::uint8_t* part = bytes + done;
      // The first byte tells most runs apart, so a run of data costs no look at the rest.
      const bool zeros = run == kHole && part[0] == 0 && std::memcmp(part, part + 1, run - 1) == 0;
      error = zeros ? temporary.skip(run) : temporary.write(part, run);
      if (error != 0) return error;
      ends_in_hole = zeros;
      done += run;
    }
    at += count;
  }
  const int error = ends_in_hole ? temporary.end_at(size) : 0;
  if (error == 0) contents.written();
  return error;
}

}  // namespace

ReplaceResult replace_file(const fs::path& path, Contents& contents,
                           const ReplaceOptions& options) {
  const ReplaceFault& fault = options.fault;
  Temporary temporary;  // removed on the way out unless renamed
  // A step made to fail is not taken, but for closing, which is, so as not to leak.
  const auto take = [&fault](ReplaceStep step, auto&& action) {
    if (fault.step != step) return action();
    if (step == ReplaceStep::kClose) action();
    return fault.error != 0 ? fault.error : EIO;
  };
  int error = take(ReplaceStep::kCreate, [&] { return temporary.create(path); });
  if (error != 0) return {ReplaceStep::kCreate, error};
  error = take(ReplaceStep::kKeep, [&] { return temporary.keep(options.keep); });
  if (error != 0) return {ReplaceStep::kKeep, error};
  error = take(ReplaceStep::kWrite, [&] { return write_contents(temporary, contents); });
  if (error != 0) return {ReplaceStep::kWrite, error};
  error = take(ReplaceStep::kFlush, [&] { return temporary.flush(); });
  if (error != 0) return {ReplaceStep::kFlush, error};
  error = take(ReplaceStep::kClose, [&] { return temporary.close(); });
  if (error != 0) return {ReplaceStep::kClose, error};
  error = take(ReplaceStep::kRename, [&] { return temporary.rename_over(path); });
  if (error != 0) return {ReplaceStep::kRename, error};
  return {};
}

ReplaceResult replace_file(const fs::path& path, const std::uint8_t* bytes, std::size_t size,
                           const ReplaceOptions& options) {
  BytesContents contents(bytes, size);
  return replace_file(path, contents, options);
}

}  // namespace talvenrode
