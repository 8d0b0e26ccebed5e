/*
 * Rebuilds a target from a BPS patch and a source, refusing the patch with a located fault at the
 * first broken rule. apply_patch first has read_patch_info verify the patch's own checksum and
 * take its sizes and checksums, then compares target size and source with what the caller allows.
 * Only then does Applier run the actions, which append to the result's target through one shared
 * patch position and two copy cursors that persist from action to action. Afterwards the finished
 * target is checksummed, and any fault leaves it empty.
 */
#include "patch/bps_decode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "patch/bps_format.h"
#include "patch/bps_number.h"
#include "patch/crc32.h"

namespace bps {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
/// The least room the target is given when it must grow: growing by single bytes would
/// cost a copy of the whole target each time.
constexpr std::size_t kMinGrowth = 64 * 1024;

// Compares b with the space left below kMax, since a + b itself could wrap: kMax - 1 and 5 give
// kMax, not 3.
std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
  return b > kMax - a ? kMax : a + b;
}

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters;
// the caller must have four bytes at p.
std::uint32_t get_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Fault fault(FaultKind kind, std::uint64_t offset, std::uint64_t value = 0,
            std::uint64_t bound = 0) {
  return {kind, offset, value, bound};
}

// For reads that have already failed: whatever is not an overflow is reported as running past the
// end.
Fault number_fault(NumberRead read, std::size_t offset) {
  return fault(
      read == NumberRead::kOverflow ? FaultKind::kNumberOverflow : FaultKind::kNumberPastEnd,
      offset);
}

/// Reserves room for `bytes` of target; false if memory runs out.
bool reserve(std::vector<std::uint8_t>& target, std::size_t bytes) {
  // vector::reserve throws length_error for more than max_size() and bad_alloc when allocation
  // fails; either way the vector keeps its contents.
  try {
    target.reserve(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

/// Runs the actions in patch[at..end) on `source`, appending to `target`.
class Applier {
 public:
  Applier(const std::uint8_t* patch, std::size_t at, std::size_t end, const std::uint8_t* source,
          std::size_t source_size, std::uint64_t target_size, std::vector<std::uint8_t>& target)
      : patch_(patch),
        at_(at),
        end_(end),
        source_(source),
        source_size_(source_size),
        target_size_(target_size),
        target_(target) {}

  Fault run() {
    while (at_ < end_) {
      const Fault f = action();
      if (f.kind != FaultKind::kNone) return f;
    }
    // action() refuses to write beyond target_size_, so a difference here means the actions ended
    // too early.
    if (target_.size() != target_size_) {
      return fault(FaultKind::kTargetSize, end_, target_.size(), target_size_);
    }
    return {};
  }

 private:
  Fault action() {
    const std::size_t start = at_;
    std::uint64_t d = 0;
    const NumberRead read = read_number(patch_, end_, at_, d);
    if (read != NumberRead::kOk) return number_fault(read, start);
    // The low two bits choose the action and the rest hold the length less one: 14 gives kind 2
    // and length 3 + 1 = 4. A length is thus at least 1, and the addition cannot overflow after
    // the shift.
    const std::uint64_t length = (d >> 2) + 1;
    const std::uint64_t written = target_.size();
    // The target never outgrows target_size_, so this subtraction cannot wrap, whereas written +
    // length might. The handlers and grow() rely on this check having been made.
    if (length > target_size_ - written) {
      return fault(FaultKind::kWritePastTarget, start, saturated_sum(written, length),
                   target_size_);
    }
    switch (static_cast<ActionKind>(d & 3)) {
      case ActionKind::kSourceRead:
        return source_read(start, length);
      case ActionKind::kTargetRead:
        return target_read(start, length);
      case ActionKind::kSourceCopy:
        return source_copy(start, length);
      case ActionKind::kTargetCopy:
        return target_copy(start, length);
    }
    return {};
  }

  // Has no cursor: it reads the source at the offset the target has reached. With 100 bytes
  // written and a source of 120, a length of 20 passes, while 21 is refused with value 121 and
  // bound 120.
  Fault source_read(std::size_t start, std::uint64_t length) {
    const std::size_t written = target_.size();
    if (written > source_size_ || length > source_size_ - written) {
      return fault(FaultKind::kSourceReadPastEnd, start, saturated_sum(written, length),
                   source_size_);
    }
    std::uint8_t* to = grow(length);
    if (to == nullptr) return out_of_memory(start, length);
    std::memcpy(to, source_ + written, length);
    return {};
  }

  Fault target_read(std::size_t start, std::uint64_t length) {
    if (length > end_ - at_) return fault(FaultKind::kTargetReadPastEnd, start, length, end_ - at_);
    std::uint8_t* to = grow(length);
    if (to == nullptr) return out_of_memory(start, length);
    std::memcpy(to, patch_ + at_, length);
    // The bytes lie in the patch itself, right after the action's number, so the next action
    // starts behind them.
    at_ += length;
    return {};
  }

  /// Reads a copy's offset and moves `cursor` by it, if it stays at or after 0.
  Fault move(std::size_t start, std::uint64_t& cursor) {
    // A malformed offset is reported where that number starts, while the other copy faults point
    // at the start of the action.
    const std::size_t offset_at = at_;
    std::uint64_t o = 0;
    const NumberRead read = read_number(patch_, end_, at_, o);
    if (read != NumberRead::kOk) return number_fault(read, offset_at);
    // The low bit is the sign and the rest the distance: 6 moves the cursor 3 forward, 7 moves it
    // 3 back.
    const std::uint64_t distance = o >> 1;
    if ((o & 1) == 0) {
      // Saturating keeps a huge forward move out of range, so the caller's bounds check refuses
      // it; a wrapped sum could land on a valid position.
      cursor = saturated_sum(cursor, distance);
    } else if (distance > cursor) {
      return fault(FaultKind::kCopyBeforeStart, start, distance, cursor);
    } else {
      cursor -= distance;
    }
    return {};
  }

  // The offset is relative to where the previous source copy ended, as the cursor is left just
  // after the bytes copied.
  Fault source_copy(std::size_t start, std::uint64_t length) {
    Fault f = move(start, source_cursor_);
    if (f.kind != FaultKind::kNone) return f;
    if (source_cursor_ > source_size_ || length > source_size_ - source_cursor_) {
      return fault(FaultKind::kSourceCopyPastEnd, start, saturated_sum(source_cursor_, length),
                   source_size_);
    }
    std::uint8_t* to = grow(length);
    if (to == nullptr) return out_of_memory(start, length);
    std::memcpy(to, source_ + source_cursor_, length);
    source_cursor_ += length;
    return {};
  }

  Fault target_copy(std::size_t start, std::uint64_t length) {
    Fault f = move(start, target_cursor_);
    if (f.kind != FaultKind::kNone) return f;
    const std::size_t written = target_.size();
    // Only the start must already be written. The end may lie beyond it, because the copy can go
    // on reading bytes it has itself just produced.
    if (target_cursor_ >= written) {
      return fault(FaultKind::kTargetCopyUnwritten, start, target_cursor_, written);
    }
    std::uint8_t* to = grow(length);
    if (to == nullptr) return out_of_memory(start, length);
    // Taken only after grow(), which may reallocate the target and leave earlier pointers into it
    // dangling.
    const std::uint8_t* from = target_.data() + target_cursor_;
    const std::size_t distance = written - target_cursor_;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else {
      // Must go forward one byte at a time: with "ab" as the last 2 bytes and a length of 5 it
      // writes "ababa". The ranges overlap, which memcpy does not allow, and memmove would copy
      // bytes not yet filled in.
      for (std::size_t i = 0; i < length; ++i) to[i] = from[i];  // repeats the last `distance`
    }
    target_cursor_ += length;
    return {};
  }

  /// Makes `length` more bytes of target, within the target size, and returns the first.
  std::uint8_t* grow(std::uint64_t length) {
    const std::size_t need = target_.size() + static_cast<std::size_t>(length);
    if (need > target_.capacity()) {
      // Doubles the capacity, but stops at the declared target size and never goes below need.
      // From an empty vector, 10 bytes of a 1 MiB target reserve 64 KiB; from 100 KiB of a 150 KiB
      // target, the next growth reserves 150 KiB.
      const std::uint64_t doubled = std::max<std::uint64_t>(2 * target_.capacity(), kMinGrowth);
      const auto room = static_cast<std::size_t>(
          std::max<std::uint64_t>(need, std::min<std::uint64_t>(doubled, target_size_)));
      if (!reserve(target_, room)) return nullptr;
    }
    const std::size_t old = target_.size();
    // Stays within the capacity reserved above, so it neither reallocates nor throws. The pointer
    // returned holds until the next growth.
    target_.resize(need);
    return target_.data() + old;
  }

  Fault out_of_memory(std::size_t start, std::uint64_t length) const {
    return fault(FaultKind::kOutOfMemory, start, saturated_sum(target_.size(), length));
  }

  const std::uint8_t* patch_;
  std::size_t at_;
  const std::size_t end_;
  const std::uint8_t* source_;
  const std::size_t source_size_;
  const std::uint64_t target_size_;
  std::vector<std::uint8_t>& target_;
  std::uint64_t source_cursor_ = 0;
  std::uint64_t target_cursor_ = 0;  // never past the target written
};

}  // namespace

Fault read_patch_info(const std::uint8_t* patch, std::size_t size, PatchInfo& info) {
  info = {};
  // Compares as many magic bytes as there are, so a short file of another kind is kBadMagic, while
  // an empty or cut-off patch goes on to kTooShort.
  for (std::size_t i = 0; i < kMagicSize && i < size; ++i) {
    if (patch[i] != kMagic[i]) return fault(FaultKind::kBadMagic, 0);
  }
  if (size < kMinPatchSize) return fault(FaultKind::kTooShort, 0, size, kMinPatchSize);
  // The size check above keeps this subtraction from wrapping. The last four bytes state the
  // CRC-32 of all those before them.
  const std::size_t checksum_at = size - 4;
  const std::uint32_t stated = get_le32(patch + checksum_at);
  const std::uint32_t actual = crc32(patch, checksum_at);
  if (actual != stated) return fault(FaultKind::kPatchChecksum, checksum_at, actual, stated);

  const std::size_t end = size - kTrailerSize;
  std::size_t at = kMagicSize;
  std::uint64_t metadata_size = 0;
  // The three numbers follow the magic in this order, and reading stops at the trailer. A failure
  // clears info, so no half-read header reaches the caller.
  for (std::uint64_t* number : {&info.source_size, &info.target_size, &metadata_size}) {
    const std::size_t start = at;
    const NumberRead read = read_number(patch, end, at, *number);
    if (read != NumberRead::kOk) {
      info = {};
      return number_fault(read, start);
    }
  }
  if (metadata_size > end - at) {
    const std::size_t left = end - at;
    info = {};
    return fault(FaultKind::kMetadataPastEnd, at, metadata_size, left);
  }
  info.metadata.assign(reinterpret_cast<const char*>(patch + at),
                       static_cast<std::size_t>(metadata_size));
  info.actions_offset = at + static_cast<std::size_t>(metadata_size);
  info.actions_size = end - info.actions_offset;
  info.source_crc = get_le32(patch + end);
  info.target_crc = get_le32(patch + end + 4);
  info.patch_crc = stated;
  return {};
}

ApplyResult apply_patch(const std::uint8_t* patch, std::size_t patch_size,
                        const std::uint8_t* source, std::size_t source_size,
                        const ApplyOptions& options) {
  ApplyResult result;
  result.fault = read_patch_info(patch, patch_size, result.info);
  if (!result.ok()) return result;
  const PatchInfo& info = result.info;
  const std::uint64_t limit =
      std::min<std::uint64_t>(options.max_target_size, result.target.max_size());
  if (info.target_size > limit) {
    // Points at the target size, the number right after the source size.
    result.fault = fault(FaultKind::kTargetTooLarge, kMagicSize + number_size(info.source_size),
                         info.target_size, limit);
    return result;
  }

  result.source_crc = crc32(source, source_size);
  result.source_size_matches = source_size == info.source_size;
  result.source_crc_matches = result.source_crc == info.source_crc;
  const bool same_source = result.source_size_matches && result.source_crc_matches;
  const std::size_t trailer = patch_size - kTrailerSize;
  if (!options.any_source && !result.source_size_matches) {
    result.fault = fault(FaultKind::kSourceSize, kMagicSize, source_size, info.source_size);
    return result;
  }
  if (!options.any_source && !result.source_crc_matches) {
    result.fault = fault(FaultKind::kSourceChecksum, trailer, result.source_crc, info.source_crc);
    return result;
  }

  // Room for what the source and the patch can give without repeating themselves, if
  // there is memory for it; a target that copies more grows as its actions write it.
  const std::uint64_t plausible = saturated_sum(source_size, info.actions_size);
  // A false return can be ignored, as grow() reserves again when needed. A 1 MiB source with 100
  // bytes of actions reserves at most 1 MiB + 100 bytes, even if the patch declares 1 GiB.
  reserve(result.target, static_cast<std::size_t>(std::min(info.target_size, plausible)));
  Applier applier(patch, info.actions_offset, trailer, source, source_size, info.target_size,
                  result.target);
  result.fault = applier.run();
  if (result.ok()) {
    result.target_crc = crc32(result.target.data(), result.target.size());
    result.target_crc_matches = result.target_crc == info.target_crc;
    // A mismatch is a fault only if the source was the patch's own, even under any_source; with a
    // differing source it is merely reported in target_crc_matches.
    if (!result.target_crc_matches && same_source) {
      result.fault =
          fault(FaultKind::kTargetChecksum, trailer + 4, result.target_crc, info.target_crc);
    }
  }
  // Swapping with an empty vector also gives the memory back, which clear() would not do.
  if (!result.ok()) std::vector<std::uint8_t>().swap(result.target);
  return result;
}

}  // namespace bps
