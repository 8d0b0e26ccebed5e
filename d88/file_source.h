#ifndef D88_FILE_SOURCE_H
#define D88_FILE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace d88 {

/// A read-only binary file addressed by absolute 64-bit offsets. Every read names its
/// position, so no caller depends on where an earlier read left the stream.
///
/// Reads are served from a window of the file held in memory. A read the window does not
/// hold refills it from the read's offset on, taking in as much as the read-ahead asks,
/// so that a walk through the file costs one system call per window and not one per
/// record. The file is taken not to change while it is open.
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

  /// Opens `path` for binary reading, closing any file opened before. On Windows `path`
  /// is UTF-8, so that any name opens whatever the user's code page; elsewhere it is
  /// passed on as it is.
  bool open(const char* path);
  void close();
  bool is_open() const { return file_ != nullptr; }

  /// How many bytes a refill takes in from the missed read's offset on: at least what
  /// the read asks for, at most kWindowSize. 0 reads just what is asked for.
  void set_read_ahead(std::size_t bytes) {
    read_ahead_ = bytes < kWindowSize ? bytes : kWindowSize;
  }

  /// Reads up to `count` bytes starting at `offset` into `dest` and returns how many
  /// arrived. A negative offset, a failed seek or the end of the file give fewer.
  std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count);

 private:
  /// Copies what the window holds of [offset, offset + count) from its start on.
  std::size_t copy_from_window(std::int64_t offset, std::uint8_t* dest, std::size_t count) const;

  std::FILE* file_ = nullptr;
  std::unique_ptr<std::uint8_t[]> window_;
  std::int64_t window_offset_ = 0;  // file offset of window_[0]
  std::size_t window_length_ = 0;   // bytes of the file held
  std::size_t read_ahead_ = kWindowSize;
};

}  // namespace d88

#endif  // D88_FILE_SOURCE_H
