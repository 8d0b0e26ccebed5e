// The benchmark's baseline: the least work that producing an extraction's files takes.
// It reads the packed output (bench/packed_output.h) with one read and makes every
// directory with one mkdir and every file with one create, one write and one close.
//
//   talvenrode-bench-baseline <packed file>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/packed_output.h"

namespace {

/// Walks the packed bytes, refusing to step past their end.
class Cursor {
 public:
  Cursor(const char* begin, const char* end) : at_(begin), end_(end) {}

  bool count(bench::PackedCount& value) {
    if (static_cast<std::size_t>(end_ - at_) < sizeof value) return false;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  const char* text() {
    const void* nul = std::memchr(at_, 0, static_cast<std::size_t>(end_ - at_));
    if (nul == nullptr) return nullptr;
    const char* text = at_;
    at_ = static_cast<const char*>(nul) + 1;
    return text;
  }
  const char* bytes(std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size) return nullptr;
    const char* bytes = at_;
    at_ += size;
    return bytes;
  }

 private:
  const char* at_;
  const char* end_;
};

bool fail(const char* what) {
  std::perror(what);
  return false;
}

bool write_whole(const char* path, const char* bytes, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return fail(path);
  const bool written = write(fd, bytes, size) == static_cast<ssize_t>(size);
  return close(fd) == 0 && written ? true : fail(path);
}

bool unpack(const char* begin, const char* end) {
  Cursor cursor(begin, end);
  bench::PackedCount directories = 0, files = 0;
  if (!cursor.count(directories) || !cursor.count(files)) return false;
  for (bench::PackedCount i = 0; i < directories; ++i) {
    const char* path = cursor.text();
    if (path == nullptr) return false;
    if (mkdir(path, 0777) != 0) return fail(path);
  }
  // The table comes before the data, so a second cursor walks the data behind it.
  Cursor table = cursor;
  for (bench::PackedCount i = 0; i < files; ++i) {
    bench::PackedCount size = 0;
    if (!table.count(size) || table.text() == nullptr) return false;
  }
  Cursor data = table;
  for (bench::PackedCount i = 0; i < files; ++i) {
    bench::PackedCount size = 0;
    cursor.count(size);
    const char* path = cursor.text();
    const char* bytes = data.bytes(size);
    if (bytes == nullptr) return false;
    if (!write_whole(path, bytes, size)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <packed file>\n", argc > 0 ? argv[0] : "baseline");
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return fail(argv[1]), 1;
  const auto size = static_cast<std::size_t>(info.st_size);
  std::unique_ptr<char[]> bytes(new char[size]);
  if (read(fd, bytes.get(), size) != static_cast<ssize_t>(size)) return fail(argv[1]), 1;
  close(fd);
  if (!unpack(bytes.get(), bytes.get() + size)) {
    std::fprintf(stderr, "%s: malformed or unwritable packed output\n", argv[1]);
    return 1;
  }
  return 0;
}
