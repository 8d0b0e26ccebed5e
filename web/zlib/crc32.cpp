#include <array>
#include <cstdint>

#include "zlib.h"

namespace {

/// The table of the reflected IEEE polynomial, a byte at a time, made at compile time.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;  // reflected: bit 31 is x^0
constexpr std::uint32_t kOne = 0x80000000u;         // the polynomial 1

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

/// a times b modulo the polynomial, both reflected.
std::uint32_t times(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1u) != 0 ? kPolynomial ^ (b >> 1) : b >> 1;  // b times x
  }
  return product;
}

}  // namespace

extern "C" uLong crc32_z(uLong crc, const Bytef* buf, z_size_t len) {
  if (buf == nullptr) return 0;
  std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
  for (z_size_t i = 0; i < len; ++i) c = kTable[(c ^ buf[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len) { return crc32_z(crc, buf, len); }

// Appending len2 bytes multiplies the first CRC-32 by x^(8 len2): the init and final
// inversions of the two cancel, as the CRC-32 is linear in them.
extern "C" uLong crc32_combine(uLong crc1, uLong crc2, z_off_t len2) {
  if (len2 <= 0) return crc1;
  std::uint32_t shift = kOne;
  std::uint32_t square = kOne >> 8;  // x^8, one byte
  for (auto n = static_cast<unsigned long>(len2); n != 0; n >>= 1) {
    if ((n & 1u) != 0) shift = times(square, shift);
    square = times(square, square);
  }
  return times(shift, static_cast<std::uint32_t>(crc1)) ^ static_cast<std::uint32_t>(crc2);
}
