// The WebAssembly build's CRC-32 (web/zlib), built here under other names, against
// zlib's own on lengths around its table's and a file's sizes, and on joining two runs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <vector>

extern "C" {
// C linkage carries no parameter types, so the linker would not notice if these declarations
// drifted from the definitions.
unsigned long web_crc32(unsigned long crc, const unsigned char* buf, unsigned int len);
unsigned long web_crc32_z(unsigned long crc, const unsigned char* buf, std::size_t len);
unsigned long web_crc32_combine(unsigned long crc1, unsigned long crc2, long len2);
}

namespace {

std::vector<unsigned char> bytes(std::size_t count) {
  std::vector<unsigned char> data(count);
  // Adding i / 251 keeps the data from repeating every 256 bytes, as i * 7 alone would: byte 0 is
  // 0, but byte 256 is 1793 cut to 1.
  for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return data;
}

TEST(WebZlibCrc32, IsZlibs) {
  const std::vector<unsigned char> data = bytes(70000);
  for (const std::size_t split : {0u, 1u, 2u, 255u, 256u, 1000u, 65535u, 69999u, 70000u}) {
    SCOPED_TRACE(split);
    const uLong first = ::crc32(0, data.data(), static_cast<uInt>(split));
    const uLong second = ::crc32(0, data.data() + split, static_cast<uInt>(data.size() - split));
    EXPECT_EQ(web_crc32(0, data.data(), static_cast<unsigned>(split)), first);
    // Carrying on from the first run's CRC must give that of the whole. At split 70000 nothing is
    // left, but the pointer is not null, so the CRC comes back unchanged instead of restarting at
    // 0.
    EXPECT_EQ(web_crc32_z(first, data.data() + split, data.size() - split),
              ::crc32(0, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(web_crc32_combine(first, second, static_cast<long>(data.size() - split)),
              ::crc32_combine(first, second, static_cast<z_off_t>(data.size() - split)));
  }
  EXPECT_EQ(web_crc32(0, nullptr, 0), ::crc32(0, Z_NULL, 0));
}

}  // namespace
