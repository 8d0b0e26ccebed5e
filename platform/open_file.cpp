#include "platform/open_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sys/stat.h>

#if defined(_WIN32)
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace talvenrode {
namespace {

// Opening a path and reading at a 64-bit offset. Both give the reason of a failure in
// `error`, as an errno value, and leave it alone otherwise.

#if defined(_WIN32)
/// 0 for a regular file, the only kind Windows reads at an offset; else why not. Its
/// size goes into `size`.
int unreadable_at_offsets(std::FILE* file, std::int64_t& size) {
  struct _stat64 info;
  if (_fstat64(_fileno(file), &info) != 0) return errno;
  const auto type = info.st_mode & _S_IFMT;
  if (type == _S_IFREG) {
    size = static_cast<std::int64_t>(info.st_size);
    return 0;
  }
  return type == _S_IFDIR ? EISDIR : ESPIPE;
}

// The path is UTF-8. The narrow fopen would read it in the user's code page, which may
// not hold the name, so it is opened through the wide-character API.
std::FILE* open_for_reading(const char* path, int& error, std::int64_t& file_size) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (size == 0) {
    error = ENOENT;
    return nullptr;
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, -1, &wide[0], size);
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) {
    error = errno;
    // Windows refuses a directory as a file with no more than "permission denied".
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    }
    return nullptr;
  }
  error = unreadable_at_offsets(file, file_size);
  if (error == 0) return file;
  std::fclose(file);
  return nullptr;
}

std::size_t read_at_offset(std::FILE* file, std::int64_t offset, std::uint8_t* dest,
                           std::size_t count, int& error) {
  errno = 0;
  if (_fseeki64(file, offset, SEEK_SET) != 0) {
    error = errno != 0 ? errno : EINVAL;
    return 0;
  }
  const std::size_t done = std::fread(dest, 1, count, file);
  if (done < count && std::ferror(file)) {
    error = errno != 0 ? errno : EIO;
    std::clearerr(file);
  }
  return done;
}
#else
/// 0 for what can be read at any offset: a regular file or a block device; else why not.
/// Its size goes into `size`.
int unreadable_at_offsets(int descriptor, std::int64_t& size) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) return errno;
  if (S_ISREG(info.st_mode)) {
    size = static_cast<std::int64_t>(info.st_size);
    return 0;
  }
  if (S_ISBLK(info.st_mode)) {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    size = end < 0 ? -1 : static_cast<std::int64_t>(end);
    return 0;
  }
  return S_ISDIR(info.st_mode) ? EISDIR : ESPIPE;
}

std::FILE* open_for_reading(const char* path, int& error, std::int64_t& size) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer, maybe for ever; the
  // flag changes nothing for the kinds of file that are kept.
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = errno;
    return nullptr;
  }
  error = unreadable_at_offsets(descriptor, size);
  std::FILE* file = error == 0 ? fdopen(descriptor, "rb") : nullptr;
  if (file != nullptr) return file;
  if (error == 0) error = errno;
  ::close(descriptor);
  return nullptr;
}

/// Reads up to `count` bytes at `offset`: fewer only at the end of the file, on an
/// error, or none where the offset cannot be reached.
std::size_t read_at_offset(std::FILE* file, std::int64_t offset, std::uint8_t* dest,
                           std::size_t count, int& error) {
  // pread leaves the stream's position alone, so no read costs a seek as well.
  const off_t position = static_cast<off_t>(offset);
  if (position != offset) return 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        pread(fileno(file), dest + done, count - done, position + static_cast<off_t>(done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  return done;
}
#endif

/// A file open for reading, with no stdio buffer: the reader's window is the only one,
/// as one below it would copy every byte twice and read more than asked for.
class OpenFile final : public d88::RandomAccessFile {
 public:
  OpenFile(std::FILE* file, std::int64_t size) : file_(file), size_(size) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() override { std::fclose(file_); }

  std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count,
                      int& error) override {
    return read_at_offset(file_, offset, dest, count, error);
  }
  std::int64_t size() const override { return size_; }

 private:
  std::FILE* file_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<d88::RandomAccessFile> open_random_access(const char* path, int& error) {
  error = 0;
  if (path == nullptr) {
    error = EINVAL;
    return nullptr;
  }
  std::int64_t size = -1;
  std::FILE* file = open_for_reading(path, error, size);
  if (file == nullptr) return nullptr;
  return std::make_unique<OpenFile>(file, size);
}

bool open_d88_file(d88::D88File& d88, const char* path) {
  if (path == nullptr) {
    d88.close();
    return true;
  }
  int error = 0;
  std::unique_ptr<d88::RandomAccessFile> file = open_random_access(path, error);
  return d88.open(std::move(file), error);
}

}  // namespace talvenrode
