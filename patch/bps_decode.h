#ifndef PATCH_BPS_DECODE_H
#define PATCH_BPS_DECODE_H

// Reading and applying BPS patches (the layout is in patch/bps_format.h). Nothing in a
// patch is trusted: every number is checked before it moves a cursor or sizes a buffer,
// and the cost of an application is bounded by the sizes of the patch, the source and the
// target it builds, whatever the patch declares. The target grows as the actions write
// it, never beyond the size the patch declares, and that size is checked against the
// caller's limit first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bps {

/// What a patch says of itself, read without a source.
struct PatchInfo {
  std::uint64_t source_size = 0;
  std::uint64_t target_size = 0;
  std::string metadata;
  std::uint32_t source_crc = 0;
  std::uint32_t target_crc = 0;
  std::uint32_t patch_crc = 0;
  std::size_t actions_offset = 0;  // where the actions start in the patch
  std::size_t actions_size = 0;    // up to the trailer
};

/// Why a patch, or its application to a source, is refused. `value` and `bound` are the
/// figures of the rule broken, as each kind says; saturated at 2^64-1 where they would
/// go beyond. "The cursor" is the source cursor for a source copy, the target cursor for a
/// target copy.
enum class FaultKind {
  kNone,
  kBadMagic,             // the patch does not start with "BPS1"
  kTooShort,             // value: the patch's size, bound: kMinPatchSize
  kPatchChecksum,        // value: the patch's CRC-32, bound: the one it states
  kNumberPastEnd,        // the number at `offset` runs into the trailer
  kNumberOverflow,       // the number at `offset` is larger than 64 bits hold
  kMetadataPastEnd,      // value: the metadata size, bound: the bytes before the trailer
  kTargetTooLarge,       // value: the target size, bound: the caller's limit
  kSourceSize,           // value: the source's size, bound: the patch's source size
  kSourceChecksum,       // value: the source's CRC-32, bound: the patch's
  kSourceReadPastEnd,    // value: where the read would end, bound: the source's size
  kTargetReadPastEnd,    // value: the read's length, bound: the bytes of actions left
  kCopyBeforeStart,      // value: how far back the cursor would move, bound: the cursor
  kSourceCopyPastEnd,    // value: where the copy would end, bound: the source's size
  kTargetCopyUnwritten,  // value: where the copy would start, bound: the target written
  kWritePastTarget,      // value: where the action would end, bound: the target size
  kTargetSize,           // the actions end early; value: the target written, bound: its size
  kTargetChecksum,       // value: the target's CRC-32, bound: the patch's
  kOutOfMemory,          // value: the bytes of target that could not be held
};

struct Fault {
  FaultKind kind = FaultKind::kNone;
  /// Where the part at fault starts in the patch: the number, or the action's first
  /// byte; 0 for the patch as a whole.
  std::uint64_t offset = 0;
  std::uint64_t value = 0;
  std::uint64_t bound = 0;
};

/// Reads the header and the trailer of the `size` bytes of patch at `patch`, checking
/// its magic, its CRC-32 and the numbers of its header. The actions are not read.
Fault read_patch_info(const std::uint8_t* patch, std::size_t size, PatchInfo& info);

inline constexpr std::uint64_t kDefaultMaxTargetSize = std::uint64_t{1} << 30;

struct ApplyOptions {
  /// A patch whose target is larger is refused before any action runs.
  std::uint64_t max_target_size = kDefaultMaxTargetSize;
  /// Apply the actions even to a source other than the one the patch was made from (its
  /// size or its CRC-32 differs), as for another dump of the same disk. The result then
  /// says how the source differs, and the target's CRC-32 is reported, not required.
  bool any_source = false;
};

struct ApplyResult {
  Fault fault;     // kind kNone when the patch was applied
  PatchInfo info;  // what the patch says, once read_patch_info accepted it
  bool source_size_matches = false;
  bool source_crc_matches = false;
  std::uint32_t source_crc = 0;  // of the source given
  /// Of the target built, and whether it is the patch's; set once every action ran.
  std::uint32_t target_crc = 0;
  bool target_crc_matches = false;
  /// The target, when ok(); empty otherwise.
  std::vector<std::uint8_t> target;

  bool ok() const { return fault.kind == FaultKind::kNone; }
};

/// Applies the patch at `patch` to the source at `source`. A target whose CRC-32 differs
/// is refused unless `options.any_source` lets the source differ and it does.
ApplyResult apply_patch(const std::uint8_t* patch, std::size_t patch_size,
                        const std::uint8_t* source, std::size_t source_size,
                        const ApplyOptions& options = {});

}  // namespace bps

#endif  // PATCH_BPS_DECODE_H
