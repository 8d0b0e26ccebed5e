#ifndef D88_BYTE_ORDER_H
#define D88_BYTE_ORDER_H

#include <cstdint>

namespace d88 {

/// Unsigned 16-bit little-endian value at `p`, whatever the host's byte order.
std::uint16_t get_le16(const std::uint8_t* p);

/// 32-bit little-endian value at `p`, taken as a signed two's-complement integer.
std::int32_t get_le32(const std::uint8_t* p);

}  // namespace d88

#endif  // D88_BYTE_ORDER_H
