/*
 * Gives both systems the same three descriptor calls. A read may return less than was asked, while
 * write_all goes round until every byte is out. read_some leaves its reason in errno; the other
 * two return it.
 */
#include "platform/descriptor.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace talvenrode {

#if defined(_WIN32)

namespace {
// The C runtime counts in an int.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
unsigned call_size(std::size_t count) {
  // A 2.5 GiB write thus takes at least three calls, of 1, 1 and 0.5 GiB.
  return static_cast<unsigned>(count < kLargestCall ? count : kLargestCall);
}
}  // namespace

long long read_some(int fd, std::uint8_t* dest, std::size_t count) {
  const int got = _read(fd, dest, call_size(count));
  // A pipe whose writer has gone ends the stream; the C runtime says so with EPIPE.
  if (got < 0 && errno == EPIPE) return 0;
  return got;
}

int write_all(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const int wrote = _write(fd, bytes, call_size(size));
    if (wrote < 0) return errno;
    // No progress without an error would otherwise keep this loop running for ever.
    if (wrote == 0) return EIO;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

int close_descriptor(int fd) { return _close(fd) == 0 ? 0 : errno; }

#else

long long read_some(int fd, std::uint8_t* dest, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, dest, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

int write_all(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    // Neither pointer nor size has moved, so the same bytes are offered again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

// Not retried on EINTR: Linux has already released the number, and another thread may hold it by
// then.
int close_descriptor(int fd) { return ::close(fd) == 0 ? 0 : errno; }

#endif

}  // namespace talvenrode
