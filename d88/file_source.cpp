/*
 * Serves reads by trying the caller's copy of the file's start first, then the window, then the
 * file itself. An open begins by closing, which resets all per-file state but keeps the window's
 * buffer and the read-ahead size for the next file. In a block of memory the window is the whole
 * block, so a miss there is the end. read_at sizes its refills by how well the last one was used,
 * while a missed view takes a full window and leaves that measure alone.
 */
#include "d88/file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace d88 {

FileSource::~FileSource() { close(); }

bool FileSource::open(std::unique_ptr<RandomAccessFile> file, int error) {
  close();
  if (file == nullptr) return fail_open(error != 0 ? error : EINVAL);
  if (!have_buffer()) return fail_open(ENOMEM);
  // The size is taken before the move, which leaves `file` null.
  size_ = file->size();
  file_ = std::move(file);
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
  // Set after close(), which would reset it to 0.
  error_ = error;
  return false;
}

void FileSource::close() {
  file_.reset();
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
    // The second call starts exactly at prefix_size_, so it goes past this branch and recurses no
    // further.
    return held + read_at(offset + static_cast<std::int64_t>(held), dest + held, count - held);
  }
  const std::size_t done = copy_from_window(offset, dest, count);
  served_ += done;
  // Past the bytes in memory there is nothing; that is the end of that file.
  if (done == count || in_memory_) return done;

  // `done` is non-zero only for an offset inside the window, so this stays in the file.
  const std::int64_t next = offset + static_cast<std::int64_t>(done);
  // With a window over bytes 100 to 199, a read of 50 at 180 takes 20 from it and leaves 30 to
  // fetch at 200.
  const std::size_t rest = count - done;
  if (rest >= kWindowSize) return done + read_from_file(next, dest + done, rest);
  adapt_read_ahead();
  // `rest` is below kWindowSize here and ahead_ never exceeds it, so the refill fits the buffer.
  refill(next, std::max(rest, ahead_));
  const std::size_t copied = copy_from_window(next, dest + done, rest);
  // Counting starts anew with the read that caused the refill; adapt_read_ahead() had to run
  // before this, on the old window's count.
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
    // have_buffer() allocates it again if a later read or view still misses.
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
    // The floor of 4096 lets a read-ahead halved down to 0 grow again, as doubling 0 would not; a
    // set read-ahead of 0 still caps it at 0.
    ahead_ = std::min(std::max<std::size_t>(2 * ahead_, 4096), read_ahead_);
  }
}

void FileSource::refill(std::int64_t offset, std::size_t count) {
  if (!have_buffer()) {
    // An empty window keeps copy_from_window() from touching the null window_.
    window_length_ = 0;
    error_ = error_ != 0 ? error_ : ENOMEM;
    return;
  }
  window_offset_ = offset;
  window_length_ = read_from_file(offset, buffer_.get(), count);
}

std::size_t FileSource::read_from_file(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  int error = 0;
  const std::size_t done = file_->read_at(offset, dest, count, error);
  if (error_ == 0) error_ = error;
  return done;
}

std::size_t FileSource::copy_from_window(std::int64_t offset, std::uint8_t* dest,
                                         std::size_t count) const {
  // Checked before the subtraction, as a negative difference would turn into a huge unsigned skip.
  if (offset < window_offset_) return 0;
  const auto skip = static_cast<std::uint64_t>(offset - window_offset_);
  if (skip >= window_length_) return 0;
  const std::size_t length = std::min(count, window_length_ - static_cast<std::size_t>(skip));
  std::memcpy(dest, window_ + skip, length);
  return length;
}

}  // namespace d88
