#ifndef BENCH_PACKED_OUTPUT_H
#define BENCH_PACKED_OUTPUT_H

/// The baseline's input
/// ====================
///
/// Every directory and file an extraction makes, in one file, so that the baseline takes
/// it in with one read. Numbers are 32-bit in host byte order: the benchmark writes and
/// reads the file on the same machine.
///
///   u32  directory count
///   u32  file count
///        directory paths, each NUL-terminated, in the order they are made
///        per file: u32 size, then its path NUL-terminated
///        the files' bytes back to back, in the same order

#include <cstdint>

namespace bench {

using PackedCount = std::uint32_t;

}  // namespace bench

#endif  // BENCH_PACKED_OUTPUT_H
