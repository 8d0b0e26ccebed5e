#include "d88/file_source.h"

namespace d88 {
namespace {

bool seek_to(std::FILE* file, std::int64_t offset) {
#if defined(_WIN32)
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  const off_t position = static_cast<off_t>(offset);
  if (position != offset) return false;
  return fseeko(file, position, SEEK_SET) == 0;
#endif
}

}  // namespace

FileSource::~FileSource() { close(); }

bool FileSource::open(const char* path) {
  close();
  file_ = std::fopen(path, "rb");
  return file_ != nullptr;
}

void FileSource::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::size_t FileSource::read_at(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
  if (file_ == nullptr || offset < 0 || count == 0) return 0;
  if (!seek_to(file_, offset)) return 0;
  return std::fread(dest, 1, count, file_);
}

}  // namespace d88
