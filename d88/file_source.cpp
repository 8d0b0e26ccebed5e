#include "d88/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <sys/stat.h>

#if defined(_WIN32)
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace d88 {
namespace {

// The platform-specific part: opening a path and reading at a 64-bit offset. Both give
// the reason of a failure in `error`, as an errno value, and leave it alone otherwise.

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

}  // namespace

FileSource::~FileSource() { close(); }

bool FileSource::open(const char* path) {
  close();
  if (path == nullptr) return fail_open(EINVAL);
  int error = 0;
  std::int64_t size = -1;
  file_ = open_for_reading(path, error, size);
  if (file_ == nullptr) return fail_open(error);
  // The window is the only buffer: a stdio buffer below it would copy every byte twice
  // and read more than asked for.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!have_buffer()) return fail_open(ENOMEM);
  size_ = size;
  return true;
}

bool FileSource::open_memory(const std::uint8_t* data, std::size_t size) {
  close();
  if (data == nullptr && size != 0) return fail_open(EINVAL);
  in_memory_ = true;
  window_ = data;
  window_length_ = size;
  size_ = static_cast<std::int64_t>(size);
  return true;
}

bool FileSource::fail_open(int error) {
  close();
  error_ = error;
  return false;
}

void FileSource::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_memory_ = false;
  window_ = nullptr;
  window_offset_ = 0;
  window_length_ = 0;
  prefix_ = nullptr;
  prefix_size_ = 0;
  served_ = 0;
  judged_ = false;
  size_ = -1;
  error_ = 0;
}

std::size_t FileSource::read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  if (!is_open() || offset < 0 || count == 0) return 0;
  if (static_cast<std::uint64_t>(offset) < prefix_size_) {
    const std::size_t held = std::min(count, prefix_size_ - static_cast<std::size_t>(offset));
    std::memcpy(dest, prefix_ + offset, held);
    if (held == count) return held;
    return held + read_at(offset + static_cast<std::int64_t>(held), dest + held, count - held);
  }
  const std::size_t done = copy_from_window(offset, dest, count);
  served_ += done;
  // Past the bytes in memory there is nothing; that is the end of that file.
  if (done == count || in_memory_) return done;

  // `done` is non-zero only for an offset inside the window, so this stays in the file.
  const std::int64_t next = offset + static_cast<std::int64_t>(done);
  const std::size_t rest = count - done;
  if (rest >= kWindowSize) return done + read_from_file(next, dest + done, rest);
  adapt_read_ahead();
  refill(next, std::max(rest, ahead_));
  const std::size_t copied = copy_from_window(next, dest + done, rest);
  served_ = copied;
  judged_ = true;
  return done + copied;
}

bool FileSource::have_buffer() {
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kWindowSize]);
  window_ = buffer_.get();
  return buffer_ != nullptr;
}

void FileSource::read_start_from(const std::uint8_t* data, std::size_t size) {
  if (file_ == nullptr) return;
  prefix_ = data;
  prefix_size_ = data != nullptr ? size : 0;
  // Held whole, the file needs no window of its own.
  if (size_ >= 0 && prefix_size_ >= static_cast<std::uint64_t>(size_)) {
    buffer_.reset();
    window_ = nullptr;
    window_offset_ = 0;
    window_length_ = 0;
  }
}

const std::uint8_t* FileSource::refill_for_view(std::int64_t offset, std::size_t count) {
  if (file_ == nullptr || offset < 0 || count > kWindowSize || !have_buffer()) return nullptr;
  judged_ = false;  // a walk's window, not one read_at asked for
  if (static_cast<std::uint64_t>(offset) < prefix_size_) {
    // Across the end of the caller's bytes: theirs, then the file's.
    const std::size_t held = prefix_size_ - static_cast<std::size_t>(offset);
    std::memcpy(buffer_.get(), prefix_ + offset, held);
    window_offset_ = offset;
    window_length_ = held + read_from_file(offset + static_cast<std::int64_t>(held),
                                           buffer_.get() + held, kWindowSize - held);
    return count <= window_length_ ? window_ : nullptr;
  }
  refill(offset, kWindowSize);
  return count <= window_length_ ? window_ : nullptr;
}

void FileSource::adapt_read_ahead() {
  if (!judged_ || window_length_ == 0) return;
  if (served_ < window_length_ / 8) {
    ahead_ /= 2;
  } else if (served_ >= window_length_ / 2) {
    ahead_ = std::min(std::max<std::size_t>(2 * ahead_, 4096), read_ahead_);
  }
}

void FileSource::refill(std::int64_t offset, std::size_t count) {
  if (!have_buffer()) {
    window_length_ = 0;
    error_ = error_ != 0 ? error_ : ENOMEM;
    return;
  }
  window_offset_ = offset;
  window_length_ = read_from_file(offset, buffer_.get(), count);
}

std::size_t FileSource::read_from_file(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  int error = 0;
  const std::size_t done = read_at_offset(file_, offset, dest, count, error);
  if (error_ == 0) error_ = error;
  return done;
}

std::size_t FileSource::copy_from_window(std::int64_t offset, std::uint8_t* dest,
                                         std::size_t count) const {
  if (offset < window_offset_) return 0;
  const auto skip = static_cast<std::uint64_t>(offset - window_offset_);
  if (skip >= window_length_) return 0;
  const std::size_t length = std::min(count, window_length_ - static_cast<std::size_t>(skip));
  std::memcpy(dest, window_ + skip, length);
  return length;
}

}  // namespace d88
