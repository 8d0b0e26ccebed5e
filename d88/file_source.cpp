#include "d88/file_source.h"

#if defined(_WIN32)
#include <cerrno>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace d88 {
namespace {

// The platform-specific part: opening a path and seeking to a 64-bit offset.

#if defined(_WIN32)
// The path is UTF-8. The narrow fopen would read it in the user's code page, which may
// not hold the name, so it is opened through the wide-character API.
std::FILE* open_for_reading(const char* path) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (size == 0) {
    errno = ENOENT;
    return nullptr;
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, -1, &wide[0], size);
  return _wfopen(wide.c_str(), L"rb");
}
#else
std::FILE* open_for_reading(const char* path) { return std::fopen(path, "rb"); }
#endif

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
  file_ = open_for_reading(path);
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
