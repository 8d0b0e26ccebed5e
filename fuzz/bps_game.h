#ifndef FUZZ_BPS_GAME_H
#define FUZZ_BPS_GAME_H

// The pair of D88 files that the BPS target's game mode (fuzz/bps_input.h) works on, and
// its seeds' patches are made from: one disk of the game, small so that every run stays
// cheap, with its files within a track and across tracks, and what an edit of them makes.

#include <cstddef>

#include "testing/image_builder.h"

namespace fuzz {

inline constexpr int kBpsGameTracks = 6;  // tracks 0..5 are written, and the catalogue's

/// Where the data of sector `r` of track `track` lies in the pair's files: the tracks are
/// stored in order, the catalogue's after the others.
inline std::size_t bps_game_sector(int track, int r) {
  const int stored = track < kBpsGameTracks ? track : kBpsGameTracks;
  return 688 + static_cast<std::size_t>(stored) * 5 * 1040 +
         static_cast<std::size_t>(r - 1) * 1040 + 16;
}

inline void bps_game_pair(d88test::Bytes& source, d88test::Bytes& target) {
  using d88test::pattern;
  d88test::GameDiskBuilder disk;
  disk.name("TALVENRODE 1")
      .tracks(kBpsGameTracks)
      .file(0, 1, 0x00, pattern(300, 1))
      .file(1, 1, 0x08, pattern(4000, 2))
      .file(2, 3, 0x00, pattern(200, 3));
  source = disk.build();
  d88test::Bytes edited = pattern(4000, 2);
  edited[500] ^= 0xFF;
  target = disk.file(1, 1, 0x08, edited)
               .file(2, 3, 0x00, pattern(150, 4))
               .file(3, 5, 0x00, pattern(90, 5))
               .build();
}

}  // namespace fuzz

#endif  // FUZZ_BPS_GAME_H
