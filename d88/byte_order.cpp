/*
 * Builds unsigned 16-bit and signed 32-bit numbers from little-endian bytes with shifts, so
 * neither host byte order nor the pointer's alignment matters: bytes 34 12 give 0x1234.
 */
#include "d88/byte_order.h"

namespace d88 {

std::uint16_t get_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int32_t get_le32(const std::uint8_t* p) {
  const std::uint32_t u =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  // Two's-complement reinterpretation without implementation-defined conversion.
  return u <= 0x7FFFFFFFu ? static_cast<std::int32_t>(u) : -static_cast<std::int32_t>(~u) - 1;
}

}  // namespace d88
