#include "tests/sweep_file.h"

#include <algorithm>

#include "disk/catalogue.h"
#include "disk/layout.h"

namespace sweep {
namespace {

using d88test::Bytes;
using d88test::GameDiskBuilder;

constexpr int kCatalogueTrack = 79;
constexpr std::size_t kHeaderSize = 688;
constexpr std::size_t kRecordSize = 16 + 1024;
constexpr std::size_t kTrackSize = 5 * kRecordSize;
constexpr std::size_t kSectorData = 1024;
constexpr std::size_t kTrackData = 5 * kSectorData;

/// Adds one disk of the game at the end of `file`. Its catalogue track is written before
/// its data tracks 0.., so a cut inside the data leaves the disk readable with files cut
/// short, and a slot's data lies wholly inside a prefix exactly when the last byte of its
/// run does.
void add_game_disk(SweepFile& file, int index, int disk_number, int tracks,
                   const std::vector<std::pair<int, std::pair<int, int>>>& files) {
  GameDiskBuilder disk;
  disk.name("DISK " + std::to_string(disk_number))
      .disk_number(static_cast<std::uint8_t>(disk_number))
      .tracks(tracks);
  const std::size_t base = file.bytes.size();
  for (const auto& [slot, place] : files) {
    const auto [track, size] = place;
    const int offset = slot % 7 * 3;  // in units of 256 bytes
    disk.file(slot, static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(offset),
              d88test::pattern(static_cast<std::size_t>(size),
                               static_cast<std::uint32_t>(index * 1000 + slot)));
    const std::size_t last =
        static_cast<std::size_t>(offset) * 256 + static_cast<std::size_t>(size) - 1;
    const std::size_t track_of_last = static_cast<std::size_t>(track) + last / kTrackData;
    const std::size_t in_track = last % kTrackData;
    const std::string path =
        talvenrode::image_directory_name(index) + "/" + talvenrode::output_name(disk_number, slot);
    file.slots.push_back({path, base + kHeaderSize + kTrackSize + track_of_last * kTrackSize +
                                    in_track / kSectorData * kRecordSize + 16 +
                                    in_track % kSectorData + 1});
  }
  const Bytes image = disk.image().write_first(kCatalogueTrack).build();
  file.boundaries.push_back(base);
  file.bytes.insert(file.bytes.end(), image.begin(), image.end());
}

}  // namespace

SweepFile sweep_file() {
  SweepFile file;
  // slot -> (start track, size); files start at slot % 7 * 768 bytes into their track and
  // end on a track the disk has.
  add_game_disk(file, 0, 1, 4,
                {{0, {0, 300}},
                 {1, {0, 0x1400}},
                 {2, {1, 0x2100}},
                 {10, {2, 1024}},
                 {11, {2, 0x0FFF}},
                 {20, {2, 2000}},
                 {30, {3, 700}}});
  file.boundaries.push_back(file.bytes.size());
  const Bytes other = d88test::ImageBuilder()
                          .name("UTILITY")
                          .track(0, d88test::TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5)))
                          .build();
  file.bytes.insert(file.bytes.end(), other.begin(), other.end());
  add_game_disk(file, 2, 2, 3, {{5, {0, 5120}}, {6, {1, 700}}, {511, {1, 0x2000}}});
  return file;
}

std::vector<std::size_t> prefix_lengths(const SweepFile& file, std::size_t stride) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < file.bytes.size(); length += stride) {
    lengths.push_back(length);
  }
  for (const Slot& slot : file.slots) lengths.push_back(slot.end);
  for (const std::size_t boundary : file.boundaries) {
    for (const std::size_t at : {boundary, boundary + kHeaderSize}) {
      for (const std::size_t length : {at - 1, at, at + 1}) {
        if (at > 0 && length < file.bytes.size()) lengths.push_back(length);
      }
    }
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

}  // namespace sweep
