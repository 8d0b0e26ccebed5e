#ifndef IDENTITY_DIGEST_H
#define IDENTITY_DIGEST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace talvenrode {

/// Which hashes to take besides the size and CRC-32, which are always taken: only those
/// that the DATs in hand carry.
struct HashChoice {
  bool md5 = false;
  bool sha1 = false;
};

/// The identity of a run of bytes as DAT files give it: its size, CRC-32, MD5 and SHA-1.
struct Digest {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  bool has_md5 = false;
  bool has_sha1 = false;
  std::array<std::uint8_t, 16> md5{};
  std::array<std::uint8_t, 20> sha1{};
};

/// The digest of `size` bytes at `data`: MD5 and SHA-1 (libgcrypt's) as `choice` asks.
Digest digest_of(const std::uint8_t* data, std::size_t size, HashChoice choice);

/// The CRC-32 as DAT files write it: eight lower-case hexadecimal digits.
std::string crc32_text(std::uint32_t crc);
/// `size` bytes as lower-case hexadecimal digits, two a byte.
std::string hex_text(const std::uint8_t* bytes, std::size_t size);

}  // namespace talvenrode

#endif  // IDENTITY_DIGEST_H
