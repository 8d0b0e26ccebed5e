#ifndef TESTING_IMAGE_BUILDER_H
#define TESTING_IMAGE_BUILDER_H

// In-memory builders for D88 files, for tests, fuzz seeds, the sample and the benchmark.
// Each builder starts from a well-formed default, so a fixture spells out only the
// field it bends:
//
//   auto image = d88test::ImageBuilder().name("DISK A").track(4, d88test::TrackBuilder()
//                    .sector(2, 0, 1, 3, bytes).sector(2, 0, 2, 3, more));
//   auto file = d88test::concat({image.build(), other.build()});

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<std::uint8_t>;

/// One sector record: a 16-byte header and its data.
struct Record {
  std::uint8_t c = 0, h = 0, r = 1, n = 3;
  Bytes data;
  std::optional<std::uint16_t> count;                 // default: the number of records in the track
  std::optional<std::uint16_t> data_length;           // default: data.size()
  std::uint8_t density = 0, deleted = 0, status = 0;  // the header bytes of those names
};

class TrackBuilder {
 public:
  /// Appends a record with ID (c, h, r, n) holding `data`.
  TrackBuilder& sector(int c, int h, int r, int n, Bytes data);
  /// Appends a fully specified record.
  TrackBuilder& record(Record record);
  /// Sets the sector count written in every record's header.
  TrackBuilder& count(std::uint16_t count);

  std::vector<Record>& records() { return records_; }
  const std::vector<Record>& records() const { return records_; }
  Bytes build() const;

 private:
  std::vector<Record> records_;
};

class ImageBuilder {
 public:
  ImageBuilder& name(const std::string& name);  // at most 17 bytes, as the header holds
  ImageBuilder& media_type(std::uint8_t type);
  ImageBuilder& track(int index, TrackBuilder track);
  /// Writes `offset` into the track table in place of the real one.
  ImageBuilder& track_offset(int index, std::int32_t offset);
  /// Writes `size` as the recorded disk size in place of the real one.
  ImageBuilder& disk_size(std::int32_t size);
  /// Writes track `index`'s records before those of every other track, so a file cut
  /// short keeps them, as on a disk whose tracks do not lie in index order.
  ImageBuilder& write_first(int index);

  /// Lodges the records of `lodged` (a track of sectors 1..5) in track `index`: the first
  /// one's header at `offset` into the data of the track's record `record`, so that its
  /// data runs on over what follows there, and the others after the track's own, so that
  /// a walk from that header finds them all. Returns where the header lies, counted from
  /// the image's start, for a track entry to point at.
  std::int32_t lodge(int index, int record, int offset, const TrackBuilder& lodged);

  TrackBuilder& track_at(int index) { return tracks_[index]; }
  Bytes build() const;

 private:
  std::string name_ = "TEST DISK";
  std::uint8_t media_type_ = 0x00;
  std::map<int, TrackBuilder> tracks_;
  std::map<int, std::int32_t> offset_overrides_;
  std::optional<std::int32_t> disk_size_;
  std::optional<int> first_;
};

/// A disk of the game: tracks of five 1024-byte sectors and the catalogue on track 79.
class GameDiskBuilder {
 public:
  static constexpr int kTrackDataSize = 5120;

  GameDiskBuilder();
  GameDiskBuilder& name(const std::string& name);
  GameDiskBuilder& disk_number(std::uint8_t number);
  GameDiskBuilder& label(const std::string& label);  // 15 bytes are written
  /// Catalogue entry only, pointing wherever the test likes.
  GameDiskBuilder& entry(int slot, std::uint8_t track, std::uint8_t offset, std::uint16_t size);
  /// Places `contents` at (track, offset * 256) and catalogues it in `slot`.
  GameDiskBuilder& file(int slot, std::uint8_t track, std::uint8_t offset, const Bytes& contents);
  /// Number of tracks written, 0..`tracks`-1; the catalogue track 79 is always written.
  GameDiskBuilder& tracks(int count);

  /// The data area of track index `track`, as the sectors 1..5 will carry it.
  const std::uint8_t* track_data(int track) const { return &data_[track * kTrackDataSize]; }
  /// The image, still open to edits of single records.
  ImageBuilder image() const;
  Bytes build() const { return image().build(); }

 private:
  std::uint8_t* catalogue() { return &data_[79 * kTrackDataSize]; }

  std::string name_ = "TALVENRODE";
  int track_count_ = 80;
  Bytes data_;
};

/// A D88 file made to keep sector walks going: the track entries 0..`tracks`-1 of each of
/// `images` images point at different records of one chain of `chain_records` records,
/// each with ID FF/FF/FF/FF and `data_bytes` bytes of data. Every record a walk starts at
/// says its track has 65,535 sectors and every other says 1, so no count ends a walk
/// before its 65,535th record, and only the end of the chain ends it when that is further.
/// The chain lies in image 0; the later images reach back to it through negative track
/// entries.
struct WalkBomb {
  int images = 2;
  int tracks = 164;
  int chain_records = 70000;
  int data_bytes = 0;
  /// Track 79 of every image is instead a catalogue of the game listing a file on each
  /// other track, so an extraction walks them all: one byte at its start, or with
  /// `late_sectors` the whole track.
  bool game_catalogue = false;
  /// With a game catalogue: the data sectors of every track follow the chain, each track's
  /// five after the others', and track t of every image starts at chain record t, so that
  /// every sector read finds its sector, but only after walking most of the chain.
  bool late_sectors = false;

  Bytes build() const;
};

/// The D88 file made of `images` back to back.
Bytes concat(const std::vector<Bytes>& images);
/// The D88 file of `lender` and then `borrower`, with the records of the borrower's
/// catalogue track lodged in the lender's track `track` (ImageBuilder::lodge) and read
/// back from there through a negative entry.
Bytes lend_catalogue(ImageBuilder lender, ImageBuilder borrower, int track, int record, int offset);
/// `count` bytes of a recognisable pattern that depends on `seed`.
Bytes pattern(std::size_t count, std::uint32_t seed);
/// Writes `bytes` to `path`; false if that failed.
bool write_file(const std::filesystem::path& path, const Bytes& bytes);
/// The whole file at `path`; empty if it cannot be read.
Bytes read_file(const std::filesystem::path& path);
/// Hex dump for failure messages, with offsets.
std::string hex_dump(const Bytes& bytes);
/// For a failure message about two large byte strings: their sizes and the ranges of
/// offsets at which they differ, each with a hex dump of both sides (the first few).
std::string byte_differences(const Bytes& got, const Bytes& expected);

}  // namespace d88test

#endif  // TESTING_IMAGE_BUILDER_H
