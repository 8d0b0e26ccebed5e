#ifndef D88_FILE_SOURCE_H
#define D88_FILE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace d88 {

/// A read-only binary file addressed by absolute 64-bit offsets. Every read names its
/// position, so no caller depends on where an earlier read left the stream.
class FileSource {
 public:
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

  /// Reads up to `count` bytes starting at `offset` into `dest` and returns how many
  /// arrived. A negative offset, a failed seek or the end of the file give fewer.
  std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace d88

#endif  // D88_FILE_SOURCE_H
