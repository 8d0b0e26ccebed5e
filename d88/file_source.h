#ifndef D88_FILE_SOURCE_H
#define D88_FILE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace d88 {

/// A file read at absolute offsets, as a FileSource reads one on disk. The reader knows no
/// operating-system call: the I/O layer (platform/open_file.h) opens files as these.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  /// Reads up to `count` bytes at `offset` into `dest` and returns how many arrived: fewer
  /// only at the end of the file, on a failure, whose errno-style reason goes into
  /// `error` (left alone otherwise), or none where the offset cannot be reached.
  virtual std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count,
                              int& error) = 0;
  /// The size of the file in bytes, or -1 where it cannot be known.
  virtual std::int64_t size() const = 0;
};

/// A read-only binary file addressed by absolute 64-bit offsets. Every read names its
/// position, so no caller depends on where an earlier read left the stream.
///
/// Reads are served from a window of the file held in memory. A read the window does not
/// hold refills it from the read's offset on, taking in as much as the read-ahead asks,
/// so that a walk through the file costs one system call per window and not one per
/// record. The file is taken not to change while it is open.
///
/// The bytes can also be a block of memory the caller keeps: then the window is that
/// block, whole, and every read takes the same path as for a file.
class FileSource {
 public:
  /// Holds a whole double-density disk image (about 400 KiB), so that a reader taking
  /// one image at a time reads each with a single call. A read at least this long goes
  /// to the file directly.
  static constexpr std::size_t kWindowSize = 512 * 1024;

  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource();

  /// Reads from `file`, closing any file opened before. A null `file` is an open that
  /// failed, for the errno-style reason `error` (EINVAL where it is 0).
  bool open(std::unique_ptr<RandomAccessFile> file, int error = 0);
  /// Serves reads from the `size` bytes at `data` instead of a file, closing any file
  /// opened before. The bytes must stay alive and unchanged while they are open; null
  /// `data` opens only with `size` 0.
  bool open_memory(const std::uint8_t* data, std::size_t size);
  void close();
  bool is_open() const { return file_ != nullptr || in_memory_; }

  /// With a file open: from now on its first `size` bytes are read from `data`, the
  /// caller's copy of them, which stays alive until the next open or close. What the copy
  /// holds is what reads give, also where the caller has changed it.
  void read_start_from(const std::uint8_t* data, std::size_t size);

  /// 0 while all is well. After a failed open, why it failed, as an errno value: EISDIR
  /// for a directory, ESPIPE for a FIFO, socket or character device. After a read that
  /// failed for a reason other than the end of the file, the reason of the first such
  /// failure, until the next open or close. The end of the file is no error: a read
  /// there just gives fewer bytes.
  int error() const { return error_; }

  /// The size of the open file in bytes, or -1 where it cannot be known.
  std::int64_t size() const { return size_; }

  /// How many bytes a refill takes in from the missed read's offset on: at least what
  /// the read asks for, at most kWindowSize. 0 reads just what is asked for. Reads that
  /// leave most of each refill unused, as reads scattered over a large file do, make the
  /// refills smaller, down to what each read asks for, until reads use them again.
  void set_read_ahead(std::size_t bytes) {
    read_ahead_ = bytes < kWindowSize ? bytes : kWindowSize;
    ahead_ = read_ahead_;
    judged_ = false;
  }

  /// Reads up to `count` bytes starting at `offset` into `dest` and returns how many
  /// arrived. A negative offset, the end of the file or a failed read give fewer.
  std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count);

  /// The `count` bytes at `offset`, read in place: a pointer into the window that stays
  /// valid until the next call on this source, or null where fewer than `count` bytes can
  /// be had there. Walks over many small records use it to copy nothing; as they go on
  /// forwards, a miss refills the whole window from `offset`, whatever the read-ahead.
  /// `count` is at most kWindowSize.
  const std::uint8_t* view(std::int64_t offset, std::size_t count) {
    if (offset >= 0 && count <= prefix_size_ &&
        static_cast<std::uint64_t>(offset) <= prefix_size_ - count) {
      return prefix_ + offset;
    }
    // The window may hold copies of the caller's bytes, which the caller may have changed.
    if (offset >= window_offset_ && static_cast<std::uint64_t>(offset) >= prefix_size_) {
      const auto skip = static_cast<std::uint64_t>(offset - window_offset_);
      if (skip <= window_length_ && count <= window_length_ - skip) return window_ + skip;
    }
    return refill_for_view(offset, count);
  }

 private:
  /// Copies what the window holds of [offset, offset + count) from its start on.
  std::size_t copy_from_window(std::int64_t offset, std::uint8_t* dest, std::size_t count) const;
  /// Reads from the file, keeping the first failure's reason.
  std::size_t read_from_file(std::int64_t offset, std::uint8_t* dest, std::size_t count);
  void refill(std::int64_t offset, std::size_t count);
  /// The window's buffer, made again where it was given up; false for want of memory.
  bool have_buffer();
  /// Halves the read-ahead after a refill that reads used little of, and doubles it, up to
  /// what was set, after one they used well.
  void adapt_read_ahead();
  const std::uint8_t* refill_for_view(std::int64_t offset, std::size_t count);
  bool fail_open(int error);

  std::unique_ptr<RandomAccessFile> file_;
  bool in_memory_ = false;
  const std::uint8_t* prefix_ = nullptr;  // the caller's copy of the file's first bytes
  std::size_t prefix_size_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;  // the window of a file
  const std::uint8_t* window_ = nullptr;    // buffer_, or the caller's bytes
  std::int64_t window_offset_ = 0;          // file offset of window_[0]
  std::size_t window_length_ = 0;           // bytes of the file held
  std::size_t read_ahead_ = kWindowSize;
  std::size_t ahead_ = kWindowSize;  // read_ahead_ as reads have made it
  std::size_t served_ = 0;           // bytes read_at took from the window since its refill
  bool judged_ = false;              // whether served_ tells how well read_at's last refill did
  std::int64_t size_ = -1;
  int error_ = 0;
};

}  // namespace d88

#endif  // D88_FILE_SOURCE_H
