#include "platform/input_stream.h"

#include <cerrno>
#include <new>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/descriptor.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 * 1024;

// The platform-specific part: descriptors.

#if defined(_WIN32)

int standard_input_descriptor() {
  // Text mode would turn every CR LF of the bytes into LF, and stop at a 0x1A byte.
  _setmode(_fileno(stdin), _O_BINARY);
  return _fileno(stdin);
}
int open_descriptor(const fs::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
bool descriptor_is_terminal(int fd) {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

#else

int standard_input_descriptor() { return STDIN_FILENO; }
int open_descriptor(const fs::path& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer, maybe for ever; after
  // it, reads wait for the bytes as for any pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}
bool descriptor_is_terminal(int fd) { return isatty(fd) == 1; }

#endif

}  // namespace

InputStream::~InputStream() {
  if (owned_ && fd_ >= 0) close_descriptor(fd_);
}

int InputStream::open_standard_input() {
  fd_ = standard_input_descriptor();
  owned_ = false;
  ended_ = false;
  return 0;
}

int InputStream::open(const fs::path& path) {
  fd_ = open_descriptor(path);
  owned_ = fd_ >= 0;
  ended_ = false;
  return fd_ >= 0 ? 0 : errno;
}

bool InputStream::is_terminal() const { return fd_ >= 0 && descriptor_is_terminal(fd_); }

int InputStream::read_until(std::vector<std::uint8_t>& bytes, std::size_t size) {
  if (fd_ < 0) return EBADF;
  std::size_t done = bytes.size();
  try {
    while (done < size && !ended_) {
      // A chunk at a time, so that a stream shorter than asked costs no more than it holds.
      const std::size_t want = size - done < kChunk ? size - done : kChunk;
      bytes.resize(done + want);
      const long long got = read_some(fd_, bytes.data() + done, want);
      if (got < 0) {
        const int error = errno;
        bytes.resize(done);
        return error;
      }
      ended_ = got == 0;
      done += static_cast<std::size_t>(got);
      bytes.resize(done);
    }
  } catch (const std::bad_alloc&) {
    bytes.resize(done);
    return ENOMEM;
  }
  return 0;
}

#if defined(_WIN32)

fs::path standard_input_path() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return {};
  if (GetFileType(handle) != FILE_TYPE_DISK) return {};
  std::wstring name(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(handle, &name[0], static_cast<DWORD>(name.size()), 0);
  if (length == 0 || length >= name.size()) return {};
  name.resize(length);
  return fs::path(name);
}

#else

fs::path standard_input_path() { return "/dev/stdin"; }

#endif

}  // namespace talvenrode
