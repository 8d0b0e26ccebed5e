#ifndef PATCH_CRC32_H
#define PATCH_CRC32_H

#include <cstddef>
#include <cstdint>

namespace bps {

/// The CRC-32 (zlib's, IEEE polynomial) of `size` bytes at `data`, continuing `crc`, the
/// CRC-32 of the bytes before them.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

/// The CRC-32 of bytes A followed by bytes B, from `crc_a`, A's, and `crc_b`, that of the
/// `size_b` bytes of B.
std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b);

}  // namespace bps

#endif  // PATCH_CRC32_H
