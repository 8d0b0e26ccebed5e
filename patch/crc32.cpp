#include "patch/crc32.h"

#include <zlib.h>

namespace bps {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  if (size == 0) return crc;  // data may be null then, which zlib reads as "start over"
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

}  // namespace bps
