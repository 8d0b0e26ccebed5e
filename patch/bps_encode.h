#ifndef PATCH_BPS_ENCODE_H
#define PATCH_BPS_ENCODE_H

// Making BPS patches (the layout is in patch/bps_format.h) that any BPS patcher applies.
// Runs of the target equal to the source at the same offset become source reads; runs
// found elsewhere in the source, or earlier in the target, become copies; the rest is
// taken as it is, in target reads. Matches are found through hash chains of 4-byte
// windows, a bounded number of candidates at each position, one position of look-ahead.
//
// Time is linear in the two sizes. Memory: about 4 bytes a source byte for the index of
// the source, which is built only when some part of the target is not a short edit of
// the source at the same offset, and up to 4 bytes a target byte for the index of the
// target, besides the patch.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bps {

/// The largest source or target create_patch takes: it counts positions in 32 bits.
inline constexpr std::uint64_t kMaxEncodeSize = 0xFFFFFFFFu;

/// Makes in `patch` a patch that builds the `target_size` bytes at `target` from the
/// `source_size` bytes at `source`, with `metadata`. False, with `patch` empty, when
/// either is larger than kMaxEncodeSize.
bool create_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                  std::size_t target_size, std::string_view metadata,
                  std::vector<std::uint8_t>& patch);

}  // namespace bps

#endif  // PATCH_BPS_ENCODE_H
