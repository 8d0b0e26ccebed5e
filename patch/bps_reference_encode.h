#ifndef PATCH_BPS_REFERENCE_ENCODE_H
#define PATCH_BPS_REFERENCE_ENCODE_H

// The benchmark's yardstick, which the product never uses: an encoder that finds at each
// position the longest match anywhere in the source or earlier in the target, through a
// suffix array of both, and takes it greedily by the same rules as create_patch
// (patch/bps_encode.h). The benchmark holds create_patch's patches against the size of
// this one's. Time is linear, memory about 20 bytes a byte of source and target.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bps {

/// The most bytes of source and target together that create_reference_patch takes.
inline constexpr std::uint64_t kMaxReferenceSize = 0x7FFFFFFF - 2;

/// As create_patch, for a source and a target of at most kMaxReferenceSize bytes together.
bool create_reference_patch(const std::uint8_t* source, std::size_t source_size,
                            const std::uint8_t* target, std::size_t target_size,
                            std::string_view metadata, std::vector<std::uint8_t>& patch);

}  // namespace bps

#endif  // PATCH_BPS_REFERENCE_ENCODE_H
