/*
 * Opening reads the header of one image after another and keeps its offset, recorded size and
 * track table, so that selecting an image later takes one header read. Sector reads work on the
 * current image: a track's entry is turned into a file offset, the records from there are walked,
 * and the data is copied from where the match lies. Walks are remembered per track and ID group
 * until another image is selected, and after enough records they give way to one forest keyed by
 * file offset, which serves all images. The listings walk afresh at every call and use neither.
 */
#include "d88/d88_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "d88/sector_walks.h"

namespace d88 {
namespace {

constexpr int kNameOffset = 0x00;
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;

// Offsets from here on count from a record header, those above from an image header. Density,
// deleted mark and status are adjacent, which lets locate_sector fetch the three in one read.
constexpr int kSectorCountOffset = 0x04;
constexpr int kDensityOffset = 0x06;
constexpr int kDeletedOffset = 0x07;
constexpr int kStatusOffset = 0x08;
constexpr int kDataLengthOffset = 0x0E;

// Image offsets are kept in 32 bits, so an image that would start beyond this is not indexed.
constexpr std::int64_t kMaxFileOffset = std::numeric_limits<std::int32_t>::max();

// Read-ahead for an image whose recorded size is smaller, unknown (0) or nonsense
// (negative): enough that walking its tracks, wherever they lie, takes few reads.
constexpr std::int32_t kMinReadAhead = 64 * 1024;

}  // namespace

D88File::D88File() : walks_(new SectorWalks(kTrackCount)) {}

// Defined here because SectorWalks is only declared in the header, and unique_ptr needs the
// complete type to delete it.
D88File::~D88File() = default;

bool D88File::open(std::unique_ptr<RandomAccessFile> file, int error) {
  forget_file();
  return index_opened(file_.open(std::move(file), error));
}

bool D88File::open_memory(const std::uint8_t* data, std::size_t size) {
  forget_file();
  return index_opened(file_.open_memory(data, size));
}

void D88File::close() { forget_file(); }

// The forest's count is added to records_walked_ before the forest is cleared, so the total from
// records_walked() keeps it. Resetting forest_tried lets a new forest be built from the changed
// bytes.
void D88File::forget_walks() {
  walks_->tracks.forget();
  records_walked_ += walks_->forest.records_read();
  walks_->forest.clear();
  walks_->forest_tried = false;
}

void D88File::forget_file() {
  file_.close();
  forget_walks();
  // Must come after forget_walks(), which adds the old file's forest count to this total.
  records_walked_ = 0;
  open_error_ = 0;
  records_walked_ = 0;
  image_count_ = 0;
  current_ = -1;
  track_tables_.clear();
  media_type_ = -1;
  write_protect_ = -1;
}

// Common end of both opens. The error is copied to open_error_ before the file is closed, since
// error() answers from open_error_ once no file is open; EIO stands in when the source gives no
// reason. Images indexed before a read error are dropped too.
bool D88File::index_opened(bool opened) {
  clear_current_image();
  if (opened) index_images();
  if (opened && file_.error() == 0) return true;
  open_error_ = file_.error() != 0 ? file_.error() : EIO;
  file_.close();
  image_count_ = 0;
  track_tables_.clear();
  return false;
}

void D88File::index_images() {
  // Only the headers are wanted here, and they lie a disk apart.
  file_.set_read_ahead(0);
  // Held in 64 bits so that adding a 32-bit size cannot overflow before the range check below.
  std::int64_t offset = 0;
  std::uint8_t header[kImageHeaderSize];
  while (image_count_ < kMaxImages) {
    // Written ahead of the read, but the entry counts only once image_count_ is raised, after a
    // whole header has arrived. A partial header at the end of the file therefore adds no image.
    image_offsets_[image_count_] = static_cast<std::int32_t>(offset);
    if (file_.read_at(offset, header, sizeof header) < sizeof header) return;
    image_sizes_[image_count_] = get_le32(header + kDiskSizeOffset);
    for (int t = 0; t < kTrackCount; ++t) {
      track_tables_.push_back(get_le32(header + kTrackTableOffset + 4 * t));
    }
    // The recorded size is used as it stands. A size of 0 leads back to the same header, and a
    // negative one to an earlier offset; the kMaxImages limit is what ends such a loop.
    offset += image_sizes_[image_count_];
    ++image_count_;
    // The next image would start at a negative or unrepresentable offset.
    if (offset < 0 || offset > kMaxFileOffset) return;
  }
}

void D88File::clear_current_image() {
  current_ = -1;
  image_base_ = -1;
  media_type_ = -1;
  write_protect_ = -1;
  disk_size_ = 0;
  std::memset(name_, 0, sizeof name_);
}

bool D88File::select_image(int index) {
  if (!file_.is_open()) return false;
  clear_current_image();
  // Kept walks are looked up by track and C, H, N without the image, so those of the previous
  // image would answer wrongly for this one. The forest goes by file offset and stays valid.
  walks_->tracks.forget();
  if (index < 0 || index >= image_count_) return false;

  // Everything read from the image lies within its recorded size, normally, so reading
  // that much ahead takes a whole disk in with the header and nothing of the next.
  const std::int32_t size = std::max(image_sizes_[index], kMinReadAhead);
  file_.set_read_ahead(static_cast<std::size_t>(size));
  std::uint8_t header[kImageHeaderSize];
  const std::int32_t base = image_offsets_[index];
  if (file_.read_at(base, header, sizeof header) < sizeof header) return false;

  // Set only after the whole header has been read: a short read leaves no image current, and
  // track_start then refuses every track.
  current_ = index;
  image_base_ = base;
  for (int i = 0; i < kTrackCount; ++i) {
    track_offsets_[i] = get_le32(header + kTrackTableOffset + 4 * i);
  }
  media_type_ = header[kMediaTypeOffset];
  write_protect_ = header[kWriteProtectOffset];
  disk_size_ = get_le32(header + kDiskSizeOffset);
  // A name of 16 bytes without a NUL is taken whole. It still ends properly, as name_ has 17 bytes
  // and clear_current_image() has just zeroed them.
  const void* nul = std::memchr(header + kNameOffset, 0, kNameLength);
  const std::size_t length =
      nul ? static_cast<const std::uint8_t*>(nul) - (header + kNameOffset) : kNameLength;
  std::memcpy(name_, header + kNameOffset, length);
  return true;
}

std::int32_t D88File::image_offset(int index) const {
  return index >= 0 && index < image_count_ ? image_offsets_[index] : -1;
}

std::int32_t D88File::recorded_size(int index) const {
  return index >= 0 && index < image_count_ ? image_sizes_[index] : 0;
}

std::int64_t D88File::image_end(int index) const {
  // A recorded size below 688 counts as 688: an image at offset 0 with size 0 ends at 688.
  return std::int64_t{image_offset(index)} +
         std::max<std::int64_t>(recorded_size(index), kImageHeaderSize);
}

std::int64_t D88File::images_end() const {
  std::int64_t end = 0;
  // The last image need not end furthest, since a negative recorded size puts the next image
  // before the one that holds it.
  for (int i = 0; i < image_count_; ++i) end = std::max(end, image_end(i));
  return end;
}

std::int32_t D88File::track_offset(int track) const {
  return track >= 0 && track < kTrackCount ? track_offsets_[track] : 0;
}

std::int64_t D88File::track_start(int image, int track) const {
  if (!file_.is_open() || image < 0 || track < 0 || track >= kTrackCount) return -1;
  const bool current = image == current_;
  // The tables of all images lie end to end, so track 5 of image 2 is entry 2 * 164 + 5 = 333.
  const std::int32_t offset =
      current ? track_offsets_[track]
              : track_tables_[static_cast<std::size_t>(image) * kTrackCount + track];
  const std::int32_t size = current ? disk_size_ : image_sizes_[image];
  // A negative entry passes and walks from before the image, but never before the file.
  if (offset == 0 || offset > size) return -1;
  // With the image at 1000, an entry of -200 gives 800 and is walked, while -1200 gives -200 and
  // is refused.
  const std::int64_t start = static_cast<std::int64_t>(image_offsets_[image]) + offset;
  return start < 0 ? -1 : start;
}

std::uint64_t D88File::records_walked() const {
  return records_walked_ + walks_->forest.records_read();
}

void D88File::share_walks_after(std::uint64_t records) { walks_->share_after = records; }

void D88File::share_walks_if_due() {
  SectorWalks& walks = *walks_;
  // Tried once until the walks are forgotten, so a build that fails is not repeated at every
  // sector read.
  if (walks.forest_tried || records_walked_ < walks.share_after) return;
  walks.forest_tried = true;
  std::vector<std::int64_t> starts;
  for (int i = 0; i < image_count_; ++i) {
    for (int t = 0; t < kTrackCount; ++t) {
      const std::int64_t start = track_start(i, t);
      if (start >= 0) starts.push_back(start);
    }
  }
  // Without the forest, for want of memory, walks go on as before: slower, never wrong.
  walks.forest.build(file_, std::move(starts));
}

int D88File::present_bytes(std::int64_t data_offset, int length) const {
  const std::int64_t size = file_.size();
  if (size < 0) return length;
  // In a file of 1000 bytes, 256 bytes of data at 900 have 100 present, and at 1100 none. Where
  // the size is unknown, the full length is reported.
  return static_cast<int>(std::clamp<std::int64_t>(size - data_offset, 0, length));
}

SectorLocation D88File::location_of(std::int64_t data_offset, int length, std::uint8_t density,
                                    std::uint8_t deleted, std::uint8_t status) const {
  SectorLocation location;
  location.data_offset = data_offset;
  location.length = length;
  location.present = present_bytes(data_offset, length);
  location.density = density;
  location.deleted = deleted;
  location.status = status;
  return location;
}

SectorLocation D88File::locate_sector(int track, const SectorId& id) {
  const std::int64_t start = track_start(current_, track);
  // An ID outside single bytes matches no record, wherever the walk would end.
  if (start < 0 || !id.is_bytes()) return {};

  share_walks_if_due();
  const RecordForest& forest = walks_->forest;
  if (!forest.empty()) {
    const RecordForest::Found found = forest.find(forest.walk_from(start), id.key());
    if (found.header_offset < 0) return {};
    // The forest keeps no more of a header than walks need; the rest is read when found.
    std::uint8_t marks[3] = {};
    file_.read_at(found.header_offset + kDensityOffset, marks, sizeof marks);
    return location_of(found.header_offset + kRecordHeaderSize, found.length, marks[0], marks[1],
                       marks[2]);
  }
  // One walk answers every R of the group, as the extraction reads R 1, 2, ... in turn.
  const GroupWalk* walk = walks_->tracks.find(track, id.c, id.h, id.n);
  if (walk == nullptr) {
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    // Narrowing to bytes loses nothing, because is_bytes() has already held for this ID.
    GroupWalk& fresh = walks_->tracks.claim(track, byte(id.c), byte(id.h), byte(id.n));
    walk_group(start, fresh);
    walk = &fresh;
  }
  const std::int64_t data_offset = walk->data_offset(id.r);
  if (data_offset < 0) return {};
  return location_of(data_offset, walk->length(id.r), walk->density(id.r), walk->deleted(id.r),
                     walk->status(id.r));
}

int D88File::read_sector(int track, const SectorId& id, std::uint8_t* dest, int max_len) {
  // A negative length would turn into a huge size_t in the read below.
  if (max_len < 0) return 0;
  const SectorLocation sector = locate_sector(track, id);
  if (!sector.found()) return 0;
  const int wanted = std::min(sector.length, max_len);
  return static_cast<int>(
      file_.read_at(sector.data_offset, dest, static_cast<std::size_t>(wanted)));
}

void D88File::walk_group(std::int64_t position, GroupWalk& walk) {
  // Not stopping at a match: the walk goes on to where a read of any R would give up.
  std::uint64_t walked = 0;
  for (int i = 0; i < kMaxWalkRecords; ++i) {
    const std::uint8_t* record = file_.view(position, kRecordHeaderSize);
    if (record == nullptr) break;
    ++walked;
    const int count = get_le16(record + kSectorCountOffset);
    // Tested before the ID, so a matching record with a count of 0 is not noted and nothing after
    // it is reached.
    if (count == 0) break;
    const int length = get_le16(record + kDataLengthOffset);
    position += kRecordHeaderSize;
    // By now position is past the header, so it is the offset of the data that the walk notes.
    if (walk.has_id(record)) walk.saw(record, position, length);
    position += length;
    // The count is taken from the record at hand, not from the first: with 3 in each record the
    // walk ends after i = 2, but a later record holding another count moves the end.
    if (i == count - 1) break;
  }
  records_walked_ += walked;
}

int D88File::list_records(int track, RecordInfo* dest, int max_records) {
  std::int64_t position = track_start(current_, track);
  if (position < 0) return 0;

  int listed = 0;
  // Unlike a sector read, a count of 0 does not end the listing; the room in dest does.
  for (int i = 0; i < kMaxWalkRecords && listed < max_records; ++i) {
    const std::uint8_t* record = file_.view(position, kRecordHeaderSize);
    if (record == nullptr) break;
    RecordInfo& info = dest[listed++];
    info.offset = position;
    info.c = record[0];
    info.h = record[1];
    info.r = record[2];
    info.n = record[3];
    info.count = get_le16(record + kSectorCountOffset);
    info.density = record[kDensityOffset];
    info.deleted = record[kDeletedOffset];
    info.status = record[kStatusOffset];
    info.length = get_le16(record + kDataLengthOffset);
    info.present = present_bytes(position + kRecordHeaderSize, info.length);
    position += kRecordHeaderSize + info.length;
    // A count of 0 makes this compare i with -1, which cannot match, so the listing goes on.
    if (i == info.count - 1) break;
  }
  records_walked_ += static_cast<std::uint64_t>(listed);
  return listed;
}

int D88File::list_sector_ids(int track, std::uint8_t* dest, int dest_len) {
  std::int64_t position = track_start(current_, track);
  if (position < 0) return 0;
  int written = 0;
  // A dest_len of 10 takes two IDs, 8 bytes, and leaves the rest untouched.
  for (int i = 0; i < kMaxWalkRecords && dest_len - written >= 4; ++i) {
    const std::uint8_t* record = file_.view(position, kRecordHeaderSize);
    if (record == nullptr) break;
    std::memcpy(dest + written, record, 4);
    written += 4;
    position += kRecordHeaderSize + get_le16(record + kDataLengthOffset);
    if (i == get_le16(record + kSectorCountOffset) - 1) break;
  }
  records_walked_ += static_cast<std::uint64_t>(written / 4);
  return written;
}

int D88File::read_sectors(int track, SectorId id, const SectorRange& range, std::uint8_t* dest,
                          int total) {
  // A size code of 23 gives chunks of 2^30 bytes, the largest this shift can give within an int.
  if (id.n < 0 || id.n > kMaxSizeCode || total <= 0) return 0;
  int chunk = 128 << id.n;
  int done = 0;
  while (done < total) {
    // Shrinks only for the last chunk: 600 bytes with N = 1 are read as 256, 256 and 88.
    chunk = std::min(chunk, total - done);
    // A short chunk ends the run and is left out of the result, though its bytes may already be in
    // dest.
    if (read_sector(track, id, dest + done, chunk) < chunk) return done;
    done += chunk;
    // Only equality wraps the run. With a range of 1..5, R 5 on head 0 is followed by R 1 on head
    // 1 of the next track index, but a start at R 6 counts upwards until a sector is missing or
    // the total is reached.
    if (id.r == range.last) {
      ++track;
      if (id.h == 0) {
        id.h = 1;
      } else {
        id.h = 0;
        ++id.c;
      }
      id.r = range.first;
    } else {
      ++id.r;
    }
  }
  return done;
}

}  // namespace d88
