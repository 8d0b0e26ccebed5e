#ifndef D88_WALK_CACHE_H
#define D88_WALK_CACHE_H

#include <cstdint>
#include <vector>

namespace d88 {

/// Where walks over a file's sector records led, keyed by where each walk started and the
/// sector ID it looked for. In a file that does not change, every walk from one start for
/// one ID ends in the same place, so a sector that is read again and again (a run reads
/// every track once per file it holds) is walked to once while it stays in the table.
/// Without this, crafted tracks of many thousand records cost a walk over all of them for
/// every sector of every file.
class WalkCache {
 public:
  struct Location {
    std::int64_t data = -1;  // file offset of the sector's data; < 0: the walk found none
    int length = 0;          // its data length
  };

  WalkCache() : entries_(kEntries) {}

  /// Forgets every walk, for a file that is no longer the one walked. Entries of an
  /// earlier generation no longer count, so this costs nothing however often a file opens.
  void clear() { ++generation_; }

  /// The location a walk from `start` for `id` found, or null if none is remembered.
  const Location* find(std::int64_t start, std::uint32_t id) const {
    const Entry& entry = entries_[slot(start, id)];
    const bool same = entry.generation == generation_ && entry.start == start && entry.id == id;
    return same ? &entry.location : nullptr;
  }

  void store(std::int64_t start, std::uint32_t id, Location location) {
    entries_[slot(start, id)] = Entry{generation_, start, id, location};
  }

 private:
  // Enough for every sector of a 164-track image of 5 to 16 sectors a track, in 160 KiB.
  static constexpr std::size_t kEntries = 4096;

  struct Entry {
    std::uint64_t generation = 0;  // older than every live generation
    std::int64_t start = -1;
    std::uint32_t id = 0;
    Location location;
  };

  static std::size_t slot(std::int64_t start, std::uint32_t id) {
    const std::uint64_t mixed = (static_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15u) ^
                                (static_cast<std::uint64_t>(id) * 0xC2B2AE3D27D4EB4Fu);
    return static_cast<std::size_t>(mixed >> 52) % kEntries;
  }

  std::vector<Entry> entries_;
  std::uint64_t generation_ = 1;
};

}  // namespace d88

#endif  // D88_WALK_CACHE_H
