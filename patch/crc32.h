#ifndef PATCH_CRC32_H
#define PATCH_CRC32_H

#include <cstddef>
#include <cstdint>

namespace bps {

/// The CRC-32 (zlib's, IEEE polynomial) of `size` bytes at `data`, continuing `crc`, the
/// CRC-32 of the bytes before them.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace bps

#endif  // PATCH_CRC32_H
