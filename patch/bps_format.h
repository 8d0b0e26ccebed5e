#ifndef PATCH_BPS_FORMAT_H
#define PATCH_BPS_FORMAT_H

/// BPS patches
/// ===========
///
/// A BPS patch tells how to build a target file from a source file, from the target's
/// first byte to its last. N is a number of the variable-length encoding that
/// patch/bps_number.h reads and writes; a CRC-32 is zlib's (IEEE polynomial), 4 bytes
/// little-endian.
///
///   4   "BPS1"          magic
///   N   source size
///   N   target size
///   N   metadata size, followed by that many bytes of metadata: free text, usually XML or
///                       JSON, which patchers that do not understand it ignore
///   ..  actions         up to the last 12 bytes
///   4   source CRC-32   of the whole source
///   4   target CRC-32   of the whole target
///   4   patch CRC-32    of every byte of the patch before these 4
///
/// Each action starts with a number d: its kind is d & 3 and its length (d >> 2) + 1,
/// so at least 1. What it appends to the target:
///
///   0  source read   `length` bytes of the source at the offset where the target ends now
///   1  target read   the next `length` bytes of the patch, which follow d
///   2  source copy   a number o follows d; the source cursor moves by o >> 1, backwards
///                    when o & 1, then `length` bytes are copied from the cursor, which
///                    advances past them
///   3  target copy   the same, with the target cursor, from the target written so far and
///                    one byte at a time: a copy that overlaps what it writes repeats a pattern
///
/// Both cursors start at 0 and keep their places from one action to the next. No action
/// may read past the end of the source, the patch or the target written so far, nor write
/// past the target size; when the actions end, the target must have exactly the target
/// size and CRC-32.

#include <cstddef>
#include <cstdint>

namespace bps {

inline constexpr std::uint8_t kMagic[] = {'B', 'P', 'S', '1'};
inline constexpr std::size_t kMagicSize = sizeof kMagic;
/// The three CRC-32s at the end.
inline constexpr std::size_t kTrailerSize = 12;
/// Magic, three one-byte numbers, no metadata, no actions and the trailer.
inline constexpr std::size_t kMinPatchSize = kMagicSize + 3 + kTrailerSize;

enum class ActionKind : std::uint8_t {
  kSourceRead = 0,
  kTargetRead = 1,
  kSourceCopy = 2,
  kTargetCopy = 3,
};

}  // namespace bps

#endif  // PATCH_BPS_FORMAT_H
