#ifndef D88_SECTOR_WALKS_H
#define D88_SECTOR_WALKS_H

// What the reader keeps of its sector walks. Only d88_file.cpp includes this.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "d88/record_forest.h"

namespace d88 {

/// What one walk over a track found for one group of sector IDs, those that share C, H
/// and N: for each R, the first record with that ID, where a sector read for it stops.
class GroupWalk {
 public:
  void reset(std::uint8_t c, std::uint8_t h, std::uint8_t n) {
    c_ = c;
    h_ = h;
    n_ = n;
    for (std::uint64_t& sector : sectors_) sector = 0;
  }

  bool is_group(int c, int h, int n) const { return c_ == c && h_ == h && n_ == n; }
  /// Whether the record header at `id` (C, H, R, N bytes) is of this group.
  bool has_id(const std::uint8_t* id) const { return id[0] == c_ && id[1] == h_ && id[3] == n_; }

  /// Takes in the record of this group at `header`, whose data starts at `data_offset`,
  /// unless an earlier one had its R.
  void saw(const std::uint8_t* header, std::int64_t data_offset, int length) {
    const std::uint8_t r = header[2];
    if (sectors_[r] == 0) {
      sectors_[r] =
          static_cast<std::uint64_t>(data_offset) << 16 | static_cast<std::uint16_t>(length);
      marks_[r] = static_cast<std::uint32_t>(header[6]) |
                  static_cast<std::uint32_t>(header[7]) << 8 |
                  static_cast<std::uint32_t>(header[8]) << 16;
    }
  }

  /// File offset of the data of R `r`'s first record, or -1 if the walk met none.
  std::int64_t data_offset(int r) const {
    return sectors_[r] == 0 ? -1 : static_cast<std::int64_t>(sectors_[r] >> 16);
  }
  int length(int r) const { return static_cast<int>(sectors_[r] & 0xFFFF); }
  /// That record's density, deleted-data mark and status bytes.
  std::uint8_t density(int r) const { return static_cast<std::uint8_t>(marks_[r]); }
  std::uint8_t deleted(int r) const { return static_cast<std::uint8_t>(marks_[r] >> 8); }
  std::uint8_t status(int r) const { return static_cast<std::uint8_t>(marks_[r] >> 16); }

 private:
  // Per R, the data's offset and 16-bit length in one word; 0 for none, as no data
  // starts at offset 0. A walk ends within 65,535 records of at most 64 KiB after a
  // start below 4 GiB, so every offset fits in 48 bits.
  std::uint64_t sectors_[256];
  std::uint32_t marks_[256];  // density | deleted << 8 | status << 16, where sectors_ is set
  std::uint8_t c_, h_, n_;
};

/// The walks over the tracks of the current image, for the last few ID groups read on
/// each track. A walk is found by its track index alone, so the table has no hash that a
/// crafted file could make walks collide in: a track is walked again only when more
/// groups than kGroupsPerTrack are read on it in turn. An extraction reads one group a
/// track and so walks each track once.
class TrackWalks {
 public:
  static constexpr int kGroupsPerTrack = 2;

  explicit TrackWalks(int track_count) : track_count_(track_count) {}

  /// Forgets every walk, at no cost however often it is called: a walk counts only when
  /// claimed since the last call.
  void forget() { valid_from_ = clock_ + 1; }

  /// The walk kept for group (c, h, n) of track `track`, or null.
  const GroupWalk* find(int track, int c, int h, int n) const {
    if (!stamps_) return nullptr;
    for (int i = track * kGroupsPerTrack; i < (track + 1) * kGroupsPerTrack; ++i) {
      if (stamps_[i] >= valid_from_ && walks_[i].is_group(c, h, n)) return &walks_[i];
    }
    return nullptr;
  }

  /// An empty walk for group (c, h, n) of track `track`, kept in place of the oldest one
  /// of that track. Without memory for the table, it is one that is not kept.
  GroupWalk& claim(int track, std::uint8_t c, std::uint8_t h, std::uint8_t n) {
    GroupWalk& walk = allocate() ? walks_[oldest(track)] : unkept_;
    if (&walk != &unkept_) stamps_[&walk - walks_.get()] = ++clock_;
    walk.reset(c, h, n);
    return walk;
  }

 private:
  bool allocate() {
    const std::size_t slots = static_cast<std::size_t>(track_count_) * kGroupsPerTrack;
    // The walks are left unwritten until claimed, so only the tracks read take memory.
    if (!walks_) walks_.reset(new (std::nothrow) GroupWalk[slots]);
    if (walks_ && !stamps_) stamps_.reset(new (std::nothrow) std::uint64_t[slots]());
    return walks_ && stamps_;
  }

  /// The slot of `track` claimed longest ago, or the first forgotten one, so that walks
  /// after a forget reuse the memory walks before it took.
  int oldest(int track) const {
    int oldest = track * kGroupsPerTrack;
    for (int i = oldest; i < (track + 1) * kGroupsPerTrack; ++i) {
      if (stamps_[i] < valid_from_) return i;
      if (stamps_[i] < stamps_[oldest]) oldest = i;
    }
    return oldest;
  }

  const int track_count_;
  std::unique_ptr<GroupWalk[]> walks_;
  std::unique_ptr<std::uint64_t[]> stamps_;  // when each walk was claimed; 0: never
  GroupWalk unkept_;
  std::uint64_t clock_ = 0;
  std::uint64_t valid_from_ = 1;
};

/// Every walk the reader keeps. While walks stay short, as on any real disk, each track's
/// walks are kept in `tracks` and forgotten with the image. Once walks have read more
/// records than `share_after`, which only a file made to keep them going makes happen,
/// they are answered from one forest of every record the file's track starts reach.
struct SectorWalks {
  static constexpr std::uint64_t kShareAfter = 1u << 20;

  explicit SectorWalks(int track_count) : tracks(track_count) {}

  TrackWalks tracks;
  RecordForest forest;
  bool forest_tried = false;  // built, or failed to build, since the file was opened
  std::uint64_t share_after = kShareAfter;
};

}  // namespace d88

#endif  // D88_SECTOR_WALKS_H
