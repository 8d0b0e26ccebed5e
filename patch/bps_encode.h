#ifndef PATCH_BPS_ENCODE_H
#define PATCH_BPS_ENCODE_H

// Making BPS patches (the layout is in patch/bps_format.h) that any BPS patcher applies.
// Runs of the target equal to the source at the same offset become source reads; runs
// found elsewhere in the source, or earlier in the target, become copies; the rest is
// taken as it is, in target reads. Where a run from the source breaks off, the run that
// resumes it a few bytes on and about, as after a change, an insertion or a deletion, is
// taken first. Other matches are found through hash chains of 4-byte windows of the
// source and of the target so far, a bounded number of candidates at each position, the
// copies that would go on from the last ones, and windows of 32 bytes at every 8th
// position for long matches where short windows repeat everywhere; with one position of
// look-ahead for short matches.
//
// Time is linear in the two sizes. Memory: the source's indexes take about 6 bytes a
// byte of source, and are built only when some part of the target is not the source
// with a few bytes changed in place; the target's take about 9 bytes a byte of target
// taken as it is or copied from the target; and the patch.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bps {

/// The largest source or target create_patch takes: it counts positions in 32 bits.
inline constexpr std::uint64_t kMaxEncodeSize = 0xFFFFFFFFu;

/// Makes in `patch` a patch that builds the `target_size` bytes at `target` from the
/// `source_size` bytes at `source`, with `metadata`. False, with `patch` empty, when
/// either is larger than kMaxEncodeSize. Throws std::bad_alloc when memory runs out.
bool create_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                  std::size_t target_size, std::string_view metadata,
                  std::vector<std::uint8_t>& patch);

}  // namespace bps

#endif  // PATCH_BPS_ENCODE_H
