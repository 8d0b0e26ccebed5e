#ifndef WEB_ZLIB_ZLIB_H
#define WEB_ZLIB_ZLIB_H

// What the project takes from zlib, for the WebAssembly build, which has no zlib of
// Debian's: its CRC-32 (IEEE polynomial, as zlib computes it) and the joining of two, under zlib's
// names, so that the libraries compile unchanged. Nothing else of zlib is declared.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int uInt;
typedef unsigned long uLong;
typedef unsigned char Bytef;
typedef size_t z_size_t;
typedef long z_off_t;

#define Z_NULL 0

/// The CRC-32 of `len` bytes at `buf`, continuing `crc`; with `buf` null, the CRC-32 of
/// nothing, 0, as zlib has it.
uLong crc32(uLong crc, const Bytef* buf, uInt len);
uLong crc32_z(uLong crc, const Bytef* buf, z_size_t len);
/// The CRC-32 of bytes A then B of `len2` bytes, from the CRC-32s of each.
uLong crc32_combine(uLong crc1, uLong crc2, z_off_t len2);

#ifdef __cplusplus
}
#endif

#endif  // WEB_ZLIB_ZLIB_H
