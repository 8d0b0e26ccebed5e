#include "patch/crc32.h"

#include <zlib.h>

namespace bps {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  if (size == 0) return crc;  // data may be null then, which zlib reads as "start over"
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b) {
  return static_cast<std::uint32_t>(::crc32_combine(crc_a, crc_b, static_cast<z_off_t>(size_b)));
}

}  // namespace bps
