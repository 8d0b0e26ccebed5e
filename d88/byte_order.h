#ifndef D88_BYTE_ORDER_H
#define D88_BYTE_ORDER_H

#include <cstdint>

namespace d88 {

// Inline, as a sector walk takes two values out of every record header it passes.

/// Unsigned 16-bit little-endian value at `p`, whatever the host's byte order.
inline std::uint16_t get_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

/// 32-bit little-endian value at `p`, taken as a signed two's-complement integer.
inline std::int32_t get_le32(const std::uint8_t* p) {
  const std::uint32_t u =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  // Two's-complement reinterpretation without implementation-defined conversion.
  return u <= 0x7FFFFFFFu ? static_cast<std::int32_t>(u) : -static_cast<std::int32_t>(~u) - 1;
}

}  // namespace d88

#endif  // D88_BYTE_ORDER_H
