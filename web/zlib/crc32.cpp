#include <array>
#include <cstddef>
#include <cstdint>

#include "zlib.h"

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;  // reflected: bit 31 is x^0
constexpr std::uint32_t kOne = 0x80000000u;         // the polynomial 1

using Table = std::array<std::uint32_t, 256>;

/// The tables of the reflected IEEE polynomial for eight bytes at a time: tables[0][n] is
/// the CRC of the byte n, tables[k][n] that of n followed by k zero bytes, so that the CRC
/// of eight bytes is the sum of eight lookups, one in each table. Made on first use, not
/// at compile time, which would put their 8 KiB into the page.
std::array<Table, 8> make_tables() {
  std::array<Table, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t before = tables[k - 1][n];
      tables[k][n] = tables[0][before & 0xFFu] ^ (before >> 8);
    }
  }
  return tables;
}

const std::array<Table, 8>& tables() {
  static const std::array<Table, 8> made = make_tables();
  return made;
}

/// The four bytes at `p` as a number, the first the lowest.
std::uint32_t little_endian(const Bytef* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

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
  const std::array<Table, 8>& t = tables();
  std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
  const Bytef* p = buf;
  for (z_size_t left = len / 8; left != 0; --left, p += 8) {
    const std::uint32_t low = c ^ little_endian(p);
    const std::uint32_t high = little_endian(p + 4);
    c = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
        t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^
        t[0][high >> 24];
  }
  for (z_size_t left = len % 8; left != 0; --left, ++p) {
    c = t[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
  }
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
