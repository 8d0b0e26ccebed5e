#ifndef FUZZ_BPS_INPUT_H
#define FUZZ_BPS_INPUT_H

/// Input of the BPS fuzz target
/// ============================
///
///   byte 0      options: bit 0 applies the patch to any source, bit 1 makes the patch first
///   bytes 1..2  L, the source's length, little-endian; at most what follows
///   next L      the source
///   the rest    the patch; with bit 1, the target that both encoders make a patch for

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

inline constexpr std::uint8_t kBpsAnySource = 1;
inline constexpr std::uint8_t kBpsEncode = 2;
inline constexpr std::size_t kBpsHeaderSize = 3;

/// A BPS fuzz input, for the seed corpus.
inline std::vector<std::uint8_t> bps_input(std::uint8_t options,
                                           const std::vector<std::uint8_t>& source,
                                           const std::vector<std::uint8_t>& rest) {
  std::vector<std::uint8_t> bytes = {options, static_cast<std::uint8_t>(source.size() & 0xFF),
                                     static_cast<std::uint8_t>(source.size() >> 8 & 0xFF)};
  bytes.insert(bytes.end(), source.begin(), source.end());
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

}  // namespace fuzz

#endif  // FUZZ_BPS_INPUT_H
