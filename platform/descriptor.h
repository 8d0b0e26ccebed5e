#ifndef PLATFORM_DESCRIPTOR_H
#define PLATFORM_DESCRIPTOR_H

// Reads and writes on an open file descriptor (the C runtime's on Windows), retried as
// the system calls ask: the one home of the loops that every reader and writer of the
// platform layer and the extraction library takes.

#include <cstddef>
#include <cstdint>

namespace talvenrode {

/// Reads at most `count` bytes into `dest`. Returns how many were read, 0 at the end (also
/// when the writer of a pipe has gone), or -1 with errno set.
long long read_some(int fd, std::uint8_t* dest, std::size_t count);

/// Writes all `size` bytes at `bytes`. Returns 0, or the errno-style reason it could not.
int write_all(int fd, const std::uint8_t* bytes, std::size_t size);

/// Closes `fd`. Returns 0, or the errno-style reason the close failed (a write that
/// showed only then).
int close_descriptor(int fd);

}  // namespace talvenrode

#endif  // PLATFORM_DESCRIPTOR_H
