#include "d88/d88_file.h"

#include <algorithm>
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

bool id_matches(const std::uint8_t* record, int c, int h, int r, int n) {
  return record[0] == c && record[1] == h && record[2] == r && record[3] == n;
}

}  // namespace

D88File::D88File() = default;

bool D88File::open(const char* path) {
  file_.close();
  walks_.clear();
  image_count_ = 0;
  media_type_ = -1;
  if (path == nullptr) return true;
  clear_current_image();
  if (!file_.open(path)) return false;
  index_images();
  return true;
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
  if (index < 0 || index >= image_count_) return false;

  // Everything read from the image lies within its recorded size, normally, so reading
  // that much ahead takes a whole disk in with the header and nothing of the next.
  const std::int32_t size = image_sizes_[index];
  file_.set_read_ahead(size > 0 ? static_cast<std::size_t>(size) : 0);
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

int D88File::read_sector(int track, int c, int h, int r, int n, std::uint8_t* dest, int max_len) {
  const std::int64_t start = track_start(track);
  if (start < 0 || max_len < 0) return 0;
  // An ID outside single bytes matches no record, wherever the walk would end.
  if ((c | h | r | n) & ~0xFF) return 0;

  const std::uint32_t id = static_cast<std::uint32_t>(c) << 24 |
                           static_cast<std::uint32_t>(h) << 16 |
                           static_cast<std::uint32_t>(r) << 8 | static_cast<std::uint32_t>(n);
  const WalkCache::Location* remembered = walks_.find(start, id);
  const WalkCache::Location found = remembered ? *remembered : walk_to_sector(start, c, h, r, n);
  if (!remembered) walks_.store(start, id, found);
  if (found.data < 0) return 0;
  const int wanted = std::min(found.length, max_len);
  return static_cast<int>(file_.read_at(found.data, dest, static_cast<std::size_t>(wanted)));
}

WalkCache::Location D88File::walk_to_sector(std::int64_t position, int c, int h, int r, int n) {
  std::uint8_t record[kRecordHeaderSize];
  for (std::int64_t i = 0;; ++i) {
    if (file_.read_at(position, record, sizeof record) < sizeof record) return {};
    position += kRecordHeaderSize;
    const int count = get_le16(record + kSectorCountOffset);
    const int length = get_le16(record + kDataLengthOffset);
    if (count == 0) return {};
    if (id_matches(record, c, h, r, n)) return {position, length};
    position += length;
    if (i == count - 1) return {};
  }
}

int D88File::list_sector_ids(int track, std::uint8_t* dest, int dest_len) {
  std::int64_t position = track_start(track);
  if (position < 0) return 0;

  int written = 0;
  std::uint8_t record[kRecordHeaderSize];
  // Unlike a sector read, a count of 0 does not end the listing; the room in dest does.
  for (std::int64_t i = 0; dest_len - written >= 4; ++i) {
    if (file_.read_at(position, record, sizeof record) < sizeof record) break;
    std::memcpy(dest + written, record, 4);
    written += 4;
    position += kRecordHeaderSize + get_le16(record + kDataLengthOffset);
    if (i == get_le16(record + kSectorCountOffset) - 1) break;
  }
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
