#ifndef IDENTITY_CANONICAL_H
#define IDENTITY_CANONICAL_H

/// An image, normalised
/// ====================
///
/// Dumps of one disk are stored differently by different tools: another disk name, a
/// write-protect flag an emulator set, a size field or track table padded, records of a
/// track in another order, a sector count written wrongly. The normalised form of an
/// image is the image written as a canonical one-image D88 file, which is the same for
/// all of them:
///  - the header: the name and the reserved bytes zero, the write-protect flag 0, the
///    media type as it is, the size field the exact size of what follows;
///  - the track table: each track that holds a record points at its records, written
///    track after track in index order with no gap; every other entry 0;
///  - each track's records, those a sector read walks from its entry (the reader's walk,
///    d88/d88_file.h: up to the record whose turn its count gives, and not to or past one
///    whose count is 0), up to where the records of another track of the image or the
///    image itself start or end; ordered by C, H, R, N (records with the same
///    ID in the order the track stores them); each with its ID, its status, deleted mark,
///    density and data as the file holds them, its data length the bytes it holds (fewer
///    than its field says where the file ends first), its reserved bytes zero, and its
///    sector count the number of records the track holds.
/// Dropped are what the game never reads and tools write as they please: the name, the
/// flag, the reserved bytes, where tracks lie and in what order, padding after the last
/// record of a track or the image, the order of records within a track, and the sector
/// count's own value. Everything that a read of a sector can find stays.

#include <cstdint>
#include <vector>

namespace d88 {
class D88File;
}

namespace talvenrode {

enum class CanonicalResult {
  kMade,
  /// Its tracks hold more than the image does: records reached from more than one
  /// track entry, past what any disk holds (a crafted file). No form is made.
  kTooLarge,
};

/// Writes image `index` of `d88` (which becomes its current image) into `out` in its
/// normalised form. Its cost is bounded by twice the image's own bytes.
CanonicalResult canonical_image(d88::D88File& d88, int index, std::vector<std::uint8_t>& out);

}  // namespace talvenrode

#endif  // IDENTITY_CANONICAL_H
