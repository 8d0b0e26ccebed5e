#include "d88/d88_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace d88 {
namespace {

constexpr int kNameOffset = 0x00;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;

constexpr int kSectorCountOffset = 0x04;
constexpr int kDataLengthOffset = 0x0E;

constexpr std::int64_t kMaxFileOffset = std::numeric_limits<std::int32_t>::max();

// Read-ahead for an image whose recorded size is smaller, unknown (0) or nonsense
// (negative): enough that walking its tracks, wherever they lie, takes few reads.
constexpr std::int32_t kMinReadAhead = 64 * 1024;

}  // namespace

D88File::D88File() = default;

bool D88File::open(const char* path) {
  forget_file();
  if (path == nullptr) return true;
  return index_opened(file_.open(path));
}

bool D88File::open_memory(const std::uint8_t* data, std::size_t size) {
  forget_file();
  return index_opened(file_.open_memory(data, size));
}

void D88File::forget_file() {
  file_.close();
  walks_.forget();
  open_error_ = 0;
  records_walked_ = 0;
  image_count_ = 0;
  media_type_ = -1;
}

bool D88File::index_opened(bool opened) {
  clear_current_image();
  if (opened) index_images();
  if (opened && file_.error() == 0) return true;
  open_error_ = file_.error() != 0 ? file_.error() : EIO;
  file_.close();
  image_count_ = 0;
  return false;
}

void D88File::index_images() {
  // Only the headers are wanted here, and they lie a disk apart.
  file_.set_read_ahead(0);
  std::int64_t offset = 0;
  std::uint8_t header[kImageHeaderSize];
  while (image_count_ < kMaxImages) {
    image_offsets_[image_count_] = static_cast<std::int32_t>(offset);
    if (file_.read_at(offset, header, sizeof header) < sizeof header) return;
    image_sizes_[image_count_] = get_le32(header + kDiskSizeOffset);
    offset += image_sizes_[image_count_];
    ++image_count_;
    // The next image would start at a negative or unrepresentable offset.
    if (offset < 0 || offset > kMaxFileOffset) return;
  }
}

void D88File::clear_current_image() {
  image_base_ = -1;
  media_type_ = -1;
  disk_size_ = 0;
  std::memset(name_, 0, sizeof name_);
}

bool D88File::select_image(int index) {
  if (!file_.is_open()) return false;
  clear_current_image();
  walks_.forget();
  if (index < 0 || index >= image_count_) return false;

  // Everything read from the image lies within its recorded size, normally, so reading
  // that much ahead takes a whole disk in with the header and nothing of the next.
  const std::int32_t size = std::max(image_sizes_[index], kMinReadAhead);
  file_.set_read_ahead(static_cast<std::size_t>(size));
  std::uint8_t header[kImageHeaderSize];
  const std::int32_t base = image_offsets_[index];
  if (file_.read_at(base, header, sizeof header) < sizeof header) return false;

  image_base_ = base;
  for (int i = 0; i < kTrackCount; ++i) {
    track_offsets_[i] = get_le32(header + kTrackTableOffset + 4 * i);
  }
  media_type_ = header[kMediaTypeOffset];
  disk_size_ = get_le32(header + kDiskSizeOffset);
  const void* nul = std::memchr(header + kNameOffset, 0, kNameLength);
  const std::size_t length =
      nul ? static_cast<const std::uint8_t*>(nul) - (header + kNameOffset) : kNameLength;
  std::memcpy(name_, header + kNameOffset, length);
  return true;
}

void D88File::set_sector_range(int first, int last) {
  first_sector_ = first;
  last_sector_ = last;
}

std::int32_t D88File::image_offset(int index) const {
  return index >= 0 && index < image_count_ ? image_offsets_[index] : -1;
}

std::int32_t D88File::track_offset(int track) const {
  return track >= 0 && track < kTrackCount ? track_offsets_[track] : 0;
}

std::int64_t D88File::track_start(int track) const {
  if (!file_.is_open() || track < 0 || track >= kTrackCount) return -1;
  const std::int32_t offset = track_offsets_[track];
  // A negative entry passes and walks from before the image, but never before the file.
  if (offset == 0 || offset > disk_size_) return -1;
  const std::int64_t start = static_cast<std::int64_t>(image_base_) + offset;
  return start < 0 ? -1 : start;
}

SectorLocation D88File::locate_sector(int track, int c, int h, int r, int n) {
  const std::int64_t start = track_start(track);
  // An ID outside single bytes matches no record, wherever the walk would end.
  if (start < 0 || ((c | h | r | n) & ~0xFF) != 0) return {};

  // One walk answers every R of the group, as the extraction reads R 1, 2, ... in turn.
  const GroupWalk* walk = walks_.find(track, c, h, n);
  if (walk == nullptr) {
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    walk = &walk_group(start, walks_.claim(track, byte(c), byte(h), byte(n)));
  }
  SectorLocation location;
  location.data_offset = walk->data_offset(r);
  location.length = walk->length(r);
  return location;
}

int D88File::read_sector(int track, int c, int h, int r, int n, std::uint8_t* dest, int max_len) {
  if (max_len < 0) return 0;
  const SectorLocation sector = locate_sector(track, c, h, r, n);
  if (!sector.found()) return 0;
  const int wanted = std::min(sector.length, max_len);
  return static_cast<int>(
      file_.read_at(sector.data_offset, dest, static_cast<std::size_t>(wanted)));
}

const GroupWalk& D88File::walk_group(std::int64_t position, GroupWalk& walk) {
  // Not stopping at a match: the walk goes on to where a read of any R would give up.
  std::uint64_t walked = 0;
  for (int i = 0; i < kMaxWalkRecords; ++i) {
    const std::uint8_t* record = file_.view(position, kRecordHeaderSize);
    if (record == nullptr) break;
    ++walked;
    const int count = get_le16(record + kSectorCountOffset);
    if (count == 0) break;
    const int length = get_le16(record + kDataLengthOffset);
    position += kRecordHeaderSize;
    if (walk.has_id(record)) walk.saw(record[2], position, length);
    position += length;
    if (i == count - 1) break;
  }
  records_walked_ += walked;
  return walk;
}

int D88File::list_sector_ids(int track, std::uint8_t* dest, int dest_len) {
  std::int64_t position = track_start(track);
  if (position < 0) return 0;

  int written = 0;
  // Unlike a sector read, a count of 0 does not end the listing; the room in dest does.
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

int D88File::read_sectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int total) {
  if (n < 0 || n > kMaxSizeCode || total <= 0) return 0;
  int chunk = 128 << n;
  int done = 0;
  while (done < total) {
    chunk = std::min(chunk, total - done);
    if (read_sector(track, c, h, r, n, dest + done, chunk) < chunk) return done;
    done += chunk;
    if (r == last_sector_) {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = first_sector_;
    } else {
      ++r;
    }
  }
  return done;
}

}  // namespace d88
