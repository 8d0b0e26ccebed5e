#ifndef FUZZ_BPS_INPUT_H
#define FUZZ_BPS_INPUT_H

/// Input of the BPS fuzz target
/// ============================
///
///   byte 0      options: bit 0 applies the patch to any source, bit 1 makes the patch first,
///               bit 2 applies it in the game's terms (below)
///   bytes 1..2  L, the source's length, little-endian; at most what follows
///   next L      the source
///   the rest    the patch; with bit 1, the target that both encoders make a patch for
///
/// With bit 2 the source is instead a dump of the small disk of the game bps_game_pair
/// makes, and the L bytes are edits of it, each 4 bytes: an offset (3 bytes, little-endian,
/// taken modulo the disk's size) and a byte that the dump's byte there is XORed with. With
/// bit 3 too, the patch's own CRC-32 is set right first, so that changes to it reach its
/// manifest and its actions.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

inline constexpr std::uint8_t kBpsAnySource = 1;
inline constexpr std::uint8_t kBpsEncode = 2;
inline constexpr std::uint8_t kBpsGame = 4;
inline constexpr std::uint8_t kBpsFixCrc = 8;
inline constexpr std::size_t kBpsEditSize = 4;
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

/// An edit of the game mode's dump: XOR the byte at `offset` with `mask`.
inline void add_edit(std::vector<std::uint8_t>& edits, std::size_t offset, std::uint8_t mask) {
  for (int i = 0; i < 3; ++i) edits.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
  edits.push_back(mask);
}

}  // namespace fuzz

#endif  // FUZZ_BPS_INPUT_H
