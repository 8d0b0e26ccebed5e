/*
 * Builds D88 disk images in memory for tests, and reads, writes and compares byte vectors. Records
 * gather in a TrackBuilder and tracks in an ImageBuilder; a game disk keeps its tracks' data in
 * one flat array, which image() cuts into sectors for an ImageBuilder. build() lays out the bytes
 * and works out counts, lengths and offsets, except where a test has overridden them to bend the
 * image. WalkBomb and lend_catalogue rest on such overrides: their offsets lead from one image
 * into another's bytes, so they hold only for images joined in that order.
 */
#include "testing/image_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace d88test {
namespace {

// 0x20 bytes of name, media type and disk size, then a 4-byte offset for each of the 164 tracks:
// 32 + 656 = 688.
constexpr std::size_t kImageHeaderSize = 688;
constexpr int kTrackCount = 164;
constexpr int kCatalogueTrack = 79;
constexpr std::size_t kEntryTableOffset = 0x0B00;
constexpr std::size_t kLabelOffset = 0x1300;
constexpr std::size_t kDiskNumberOffset = 0x130F;

void put_le16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Signed, since a track offset may point back before its own image: -1000 is stored as 18 FC FF
// FF.
void put_le32(std::uint8_t* p, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  put_le16(p, u & 0xFFFF);
  put_le16(p + 2, u >> 16);
}

}  // namespace

TrackBuilder& TrackBuilder::sector(int c, int h, int r, int n, Bytes data) {
  Record record;
  record.c = static_cast<std::uint8_t>(c);
  record.h = static_cast<std::uint8_t>(h);
  record.r = static_cast<std::uint8_t>(r);
  record.n = static_cast<std::uint8_t>(n);
  record.data = std::move(data);
  return this->record(std::move(record));
}

TrackBuilder& TrackBuilder::record(Record record) {
  records_.push_back(std::move(record));
  return *this;
}

// Reaches just the records added so far, so call it after them.
TrackBuilder& TrackBuilder::count(std::uint16_t count) {
  for (Record& record : records_) record.count = count;
  return *this;
}

Bytes TrackBuilder::build() const {
  Bytes out;
  for (const Record& record : records_) {
    std::uint8_t header[16] = {record.c, record.h, record.r, record.n};
    // An unset count becomes the number of records in the track, and an unset data length the size
    // of the data. A set one is written as it is and the data stays whole, so a header can claim
    // more or less than what follows it.
    put_le16(header + 4, record.count.value_or(static_cast<std::uint16_t>(records_.size())));
    header[6] = record.density;
    header[7] = record.deleted;
    header[8] = record.status;
    put_le16(header + 0x0E,
             record.data_length.value_or(static_cast<std::uint16_t>(record.data.size())));
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), record.data.begin(), record.data.end());
  }
  return out;
}

ImageBuilder& ImageBuilder::name(const std::string& name) {
  name_ = name;
  return *this;
}

ImageBuilder& ImageBuilder::media_type(std::uint8_t type) {
  media_type_ = type;
  return *this;
}

ImageBuilder& ImageBuilder::track(int index, TrackBuilder track) {
  tracks_[index] = std::move(track);
  return *this;
}

ImageBuilder& ImageBuilder::track_offset(int index, std::int32_t offset) {
  offset_overrides_[index] = offset;
  return *this;
}

ImageBuilder& ImageBuilder::disk_size(std::int32_t size) {
  disk_size_ = size;
  return *this;
}

// Hides a second track inside the data of record `record` of track `index`, and returns where in
// the image it starts. The first lodged header overwrites 16 bytes of that data at `offset`, so
// those must exist; its own data is not copied. The other lodged records go after the track's last
// one. `lodged` needs at least one record.
std::int32_t ImageBuilder::lodge(int index, int record, int offset, const TrackBuilder& lodged) {
  std::vector<Record>& records = tracks_[index].records();
  std::size_t size = 0;
  std::size_t header_at = 0;  // into the track's bytes
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == static_cast<std::size_t>(record))
      header_at = size + 16 + static_cast<std::size_t>(offset);
    size += 16 + records[i].data.size();
  }
  const Record& first = lodged.records().front();
  // Its data length leads the walk past the rest of the track to the records after it.
  std::uint8_t header[16] = {first.c, first.h, first.r, first.n,
                             static_cast<std::uint8_t>(lodged.records().size())};
  // With a single record of 1024 bytes and offset 100, the header lies at 116 and the track ends
  // at 1040. The length is 1040 - 116 - 16 = 908, so a walk from the lodged header goes on at
  // 1040, where the appended records begin.
  put_le16(header + 0x0E, static_cast<std::uint32_t>(size - header_at - 16));
  std::copy_n(header, sizeof header,
              records[static_cast<std::size_t>(record)].data.begin() + offset);
  records.insert(records.end(), lodged.records().begin() + 1, lodged.records().end());
  // The track's start depends on what is written before it, so it is read back from a built
  // image's offset table. Adding tracks to the image later may move it.
  const Bytes built = build();
  const std::uint8_t* entry = &built[0x20 + 4 * static_cast<std::size_t>(index)];
  return static_cast<std::int32_t>(entry[0] | entry[1] << 8 | entry[2] << 16 |
                                   static_cast<std::uint32_t>(entry[3]) << 24) +
         static_cast<std::int32_t>(header_at);
}

ImageBuilder& ImageBuilder::write_first(int index) {
  first_ = index;
  return *this;
}

Bytes ImageBuilder::build() const {
  Bytes out(kImageHeaderSize, 0);
  std::copy_n(name_.begin(), std::min<std::size_t>(name_.size(), 17), out.begin());
  out[0x1B] = media_type_;
  // Sets the table entry before adding the bytes, while the image's size is still the track's
  // start: the first track gets 688. A track with an index outside the table is written but has no
  // entry.
  auto append = [&out](int index, const TrackBuilder& track) {
    if (index >= 0 && index < kTrackCount) {
      put_le32(&out[0x20 + 4 * index], static_cast<std::int32_t>(out.size()));
    }
    const Bytes bytes = track.build();
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  const auto first = first_ ? tracks_.find(*first_) : tracks_.end();
  if (first != tracks_.end()) append(first->first, first->second);
  for (const auto& [index, track] : tracks_) {
    // The test for end() comes first, as without a track to write first there is nothing to
    // dereference.
    if (first == tracks_.end() || index != first->first) append(index, track);
  }
  // Overrides come after the tracks so that they win over the real offsets; the tracks' bytes stay
  // where they are.
  for (const auto& [index, offset] : offset_overrides_) put_le32(&out[0x20 + 4 * index], offset);
  put_le32(&out[0x1C], disk_size_.value_or(static_cast<std::int32_t>(out.size())));
  return out;
}

GameDiskBuilder::GameDiskBuilder() : data_(kTrackCount * kTrackDataSize, 0) {
  label("TALVENRODE DISK");
  disk_number(1);
}

GameDiskBuilder& GameDiskBuilder::name(const std::string& name) {
  name_ = name;
  return *this;
}

GameDiskBuilder& GameDiskBuilder::disk_number(std::uint8_t number) {
  catalogue()[kDiskNumberOffset] = number;
  return *this;
}

GameDiskBuilder& GameDiskBuilder::label(const std::string& label) {
  std::uint8_t* field = catalogue() + kLabelOffset;
  // Cleared first, so a shorter label leaves nothing of a longer one. The 15 bytes end just before
  // the disk number at 0x130F.
  std::fill_n(field, 15, 0);
  std::copy_n(label.begin(), std::min<std::size_t>(label.size(), 15), field);
  return *this;
}

// Writes the catalogue entry alone, so it can describe data that is not there. The table has room
// for 512 slots before the label: (0x1300 - 0x0B00) / 4.
GameDiskBuilder& GameDiskBuilder::entry(int slot, std::uint8_t track, std::uint8_t offset,
                                        std::uint16_t size) {
  std::uint8_t* e = catalogue() + kEntryTableOffset + 4 * slot;
  e[0] = track;
  e[1] = offset;
  put_le16(e + 2, size);
  return *this;
}

GameDiskBuilder& GameDiskBuilder::file(int slot, std::uint8_t track, std::uint8_t offset,
                                       const Bytes& contents) {
  // Offset 5 is 1280 bytes into the track. Contents may run on into the next tracks and are cut at
  // the end of the disk, though the entry still gets their size. The start must lie within the
  // disk, as the subtraction below is unsigned.
  const std::size_t start = track * std::size_t{kTrackDataSize} + offset * std::size_t{256};
  std::copy_n(contents.begin(), std::min(contents.size(), data_.size() - start),
              data_.begin() + static_cast<std::ptrdiff_t>(start));
  return entry(slot, track, offset, static_cast<std::uint16_t>(contents.size()));
}

GameDiskBuilder& GameDiskBuilder::tracks(int count) {
  track_count_ = count;
  return *this;
}

ImageBuilder GameDiskBuilder::image() const {
  ImageBuilder image;
  image.name(name_);
  for (int t = 0; t < kTrackCount; ++t) {
    // The catalogue track is written whatever the count, so tracks(0) gives a disk with a
    // catalogue and nothing else.
    if (t >= track_count_ && t != kCatalogueTrack) continue;
    TrackBuilder track;
    for (int r = 1; r <= 5; ++r) {
      const std::uint8_t* begin = track_data(t) + (r - 1) * 1024;
      // Tracks alternate between the two sides: track 79 is cylinder 39, side 1. Size code 3 means
      // 128 << 3 = 1024 bytes.
      track.sector(t >> 1, t & 1, r, 3, Bytes(begin, begin + 1024));
    }
    image.track(t, std::move(track));
  }
  return image;
}

namespace {

/// Image `number` of a walk bomb, its track entries still unset.
ImageBuilder walk_bomb_image(const WalkBomb& bomb, int number) {
  if (!bomb.game_catalogue) return ImageBuilder().name("WALK BOMB " + std::to_string(number));
  GameDiskBuilder disk;
  disk.name("WALK BOMB " + std::to_string(number))
      .disk_number(static_cast<std::uint8_t>(number + 1))
      .tracks(0);
  const std::uint16_t size = bomb.late_sectors ? GameDiskBuilder::kTrackDataSize : 1;
  // Slots stay contiguous across the catalogue track: track 78 takes slot 78 and track 80 slot 79.
  for (int t = 0, slot = 0; t < bomb.tracks; ++t) {
    if (t != kCatalogueTrack) disk.entry(slot++, static_cast<std::uint8_t>(t), 0, size);
  }
  return disk.image();
}

bool walk_bomb_points_at_chain(const WalkBomb& bomb, int track) {
  return !bomb.game_catalogue || track != kCatalogueTrack;
}

/// The chain record track `track` of image `image` starts at.
int walk_bomb_start(const WalkBomb& bomb, int image, int track) {
  // Late sectors let every image share the same starts; otherwise each track of each image has its
  // own. With 160 tracks, track 5 of image 1 starts at record 165.
  return bomb.late_sectors ? track : image * bomb.tracks + track;
}

Bytes walk_bomb_chain(const WalkBomb& bomb) {
  const std::size_t record_size = 16 + static_cast<std::size_t>(bomb.data_bytes);
  // The 0xFF fill also stays in the records' sector IDs, which thus match none of the real sectors
  // added below.
  Bytes chain(record_size * static_cast<std::size_t>(bomb.chain_records), 0xFF);
  const int starts = bomb.late_sectors ? bomb.tracks : bomb.images * bomb.tracks;
  for (int i = 0; i < bomb.chain_records; ++i) {
    std::uint8_t* record = &chain[record_size * static_cast<std::size_t>(i)];
    // Only records that a track can start at claim 65535 records; the later ones say 1.
    put_le16(record + 4, i < starts ? 0xFFFF : 1);
    put_le16(record + 0x0E, static_cast<std::uint32_t>(bomb.data_bytes));
  }
  if (!bomb.late_sectors) return chain;
  for (int t = 0; t < bomb.tracks; ++t) {
    if (t == kCatalogueTrack) continue;
    TrackBuilder track;
    for (int r = 1; r <= 5; ++r) {
      // Counted 1, as the chain's records are: no walk gets this far in a single record.
      track.record({static_cast<std::uint8_t>(t >> 1), static_cast<std::uint8_t>(t & 1),
                    static_cast<std::uint8_t>(r), 3,
                    pattern(1024, static_cast<std::uint32_t>(t * 8 + r)), 1, std::nullopt});
    }
    const Bytes records = track.build();
    chain.insert(chain.end(), records.begin(), records.end());
  }
  return chain;
}

}  // namespace

// Lays out image 0, the chain, then the other images, whose tracks point back into the chain.
// Needs at least one image.
Bytes WalkBomb::build() const {
  std::vector<ImageBuilder> images_built;
  for (int k = 0; k < images; ++k) images_built.push_back(walk_bomb_image(*this, k));
  const Bytes chain = walk_bomb_chain(*this);
  const auto chain_offset = static_cast<std::int64_t>(images_built[0].build().size());
  // Image 0 counts the chain as part of itself. Neither this nor the track offsets change its
  // built length, so chain_offset stays right.
  images_built[0].disk_size(static_cast<std::int32_t>(chain_offset + chain.size()));
  const std::int64_t record_size = 16 + data_bytes;

  Bytes out;
  for (int k = 0; k < images; ++k) {
    const auto base = static_cast<std::int64_t>(out.size());
    ImageBuilder& image = images_built[k];
    for (int t = 0; t < tracks; ++t) {
      if (!walk_bomb_points_at_chain(*this, t)) continue;
      // Offsets count from the image's own start. If image 0 takes 688 bytes and the chain 1000,
      // image 1 starts at 1688 and reaches the chain's first byte with -1000.
      image.track_offset(t, static_cast<std::int32_t>(
                                chain_offset + record_size * walk_bomb_start(*this, k, t) - base));
    }
    const Bytes bytes = image.build();
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (k == 0) out.insert(out.end(), chain.begin(), chain.end());
  }
  return out;
}

Bytes lend_catalogue(ImageBuilder lender, ImageBuilder borrower, int track, int record,
                     int offset) {
  const std::int32_t lodged =
      lender.lodge(track, record, offset, borrower.track_at(kCatalogueTrack));
  // Built after lodging, which lengthens the lender. The borrower starts where these bytes end, so
  // its offset is negative: 5000 in a lender of 200000 bytes becomes -195000.
  const Bytes first = lender.build();
  borrower.track_offset(kCatalogueTrack, lodged - static_cast<std::int32_t>(first.size()));
  return concat({first, borrower.build()});
}

Bytes concat(const std::vector<Bytes>& images) {
  Bytes out;
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes pattern(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& byte : out) {
    // Unsigned arithmetic wraps the same everywhere, so a seed gives the same bytes on each
    // platform. The top byte is taken because the low bits of such a generator repeat after short
    // periods.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that a failure to write out buffered bytes is reported too.
  file.close();
  return static_cast<bool>(file);
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Whole blocks, not a byte at a time: unoptimised sanitizer builds read many files.
  Bytes out;
  char block[65536];
  // A short last block fails the read but still has a count: 65537 bytes come as 65536, then 1. A
  // file that cannot be opened gives no bytes, just as an empty one does.
  while (file.read(block, sizeof block) || file.gcount() > 0) {
    out.insert(out.end(), block, block + file.gcount());
  }
  return out;
}

std::string hex_dump(const Bytes& bytes) {
  std::ostringstream out;
  char line[32];
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    std::snprintf(line, sizeof line, "%06zx ", i);
    out << line;
    for (std::size_t j = i; j < std::min(bytes.size(), i + 16); ++j) {
      std::snprintf(line, sizeof line, " %02x", bytes[j]);
      out << line;
    }
    out << '\n';
  }
  return out.str();
}

// Compares the common length only; a longer tail shows just in the sizes. Up to four runs of
// differing bytes are listed, the end exclusive: 01 02 03 04 against 01 09 08 04 differs at
// 0x1..0x3.
std::string byte_differences(const Bytes& got, const Bytes& expected) {
  constexpr int kRangesShown = 4;
  std::ostringstream out;
  out << "got " << got.size() << " bytes, expected " << expected.size() << "\n";
  const std::size_t common = std::min(got.size(), expected.size());
  int ranges = 0;
  for (std::size_t i = 0; i < common && ranges < kRangesShown;) {
    if (got[i] == expected[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < common && got[end] != expected[end]) ++end;
    const auto part = [i, end](const Bytes& bytes) {
      // At most 64 bytes of a run are shown, and the dump's offsets count from the start of the
      // run.
      return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(end, i + 64)));
    };
    out << "differ at 0x" << std::hex << i << "..0x" << end << std::dec << "; got\n"
        << hex_dump(part(got)) << "expected\n"
        << hex_dump(part(expected));
    ++ranges;
    i = end;
  }
  return out.str();
}

}  // namespace d88test
