#include "d88/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace d88 {
namespace {

// The platform-specific part: opening a path and reading at a 64-bit offset.

std::FILE* open_for_reading(const char* path) { return std::fopen(path, "rb"); }

/// Reads up to `count` bytes at `offset`: fewer only at the end of the file, on an
/// error, or none where the offset cannot be reached.
std::size_t read_at_offset(std::FILE* file, std::int64_t offset, std::uint8_t* dest,
                           std::size_t count) {
#if defined(_WIN32)
  if (_fseeki64(file, offset, SEEK_SET) != 0) return 0;
  return std::fread(dest, 1, count, file);
#else
  // pread leaves the stream's position alone, so no read costs a seek as well.
  const off_t position = static_cast<off_t>(offset);
  if (position != offset) return 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        pread(fileno(file), dest + done, count - done, position + static_cast<off_t>(done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
#endif
}

}  // namespace

FileSource::~FileSource() { close(); }

bool FileSource::open(const char* path) {
  close();
  file_ = open_for_reading(path);
  if (file_ == nullptr) return false;
  // The window is the only buffer: a stdio buffer below it would copy every byte twice
  // and read more than asked for.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!window_) window_.reset(new (std::nothrow) std::uint8_t[kWindowSize]);
  if (!window_) close();
  return file_ != nullptr;
}

void FileSource::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  window_length_ = 0;
}

std::size_t FileSource::read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  if (file_ == nullptr || offset < 0 || count == 0) return 0;
  const std::size_t done = copy_from_window(offset, dest, count);
  if (done == count) return done;

  // `done` is non-zero only for an offset inside the window, so this stays in the file.
  const std::int64_t next = offset + static_cast<std::int64_t>(done);
  const std::size_t rest = count - done;
  if (rest >= kWindowSize) return done + read_at_offset(file_, next, dest + done, rest);
  window_offset_ = next;
  window_length_ = read_at_offset(file_, next, window_.get(), std::max(rest, read_ahead_));
  return done + copy_from_window(next, dest + done, rest);
}

std::size_t FileSource::copy_from_window(std::int64_t offset, std::uint8_t* dest,
                                         std::size_t count) const {
  if (offset < window_offset_) return 0;
  const auto skip = static_cast<std::uint64_t>(offset - window_offset_);
  if (skip >= window_length_) return 0;
  const std::size_t length = std::min(count, window_length_ - static_cast<std::size_t>(skip));
  std::memcpy(dest, window_.get() + skip, length);
  return length;
}

}  // namespace d88
