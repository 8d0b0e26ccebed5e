#include "identity/canonical.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include "d88/byte_order.h"
#include "d88/d88_file.h"

namespace talvenrode {
namespace {

constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;

void put_le16(std::uint8_t* at, int value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

void put_le32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

/// The file offset each track of the current image is walked from, or -1, as the reader
/// walks it; and where the records of the image may lie at most.
struct TrackStarts {
  std::int64_t start[d88::kTrackCount];
  std::int64_t image_end = 0;

  /// Where the records walked from track `track` stop being its own: the next start of
  /// another track after its own, or the image's end.
  std::int64_t bound(int track) const {
    std::int64_t bound = image_end;
    for (const std::int64_t other : start) {
      if (other > start[track] && other < bound) bound = other;
    }
    return bound;
  }
};

TrackStarts track_starts(const d88::D88File& d88, int index) {
  TrackStarts starts{};
  const std::int64_t base = d88.image_offset(index);
  const std::int64_t size = std::max<std::int32_t>(d88.recorded_size(index), 0);
  starts.image_end = std::min(base + size, std::max<std::int64_t>(d88.file_size(), 0));
  for (int t = 0; t < d88::kTrackCount; ++t) {
    const std::int32_t entry = d88.track_offset(t);
    const std::int64_t start = base + entry;
    starts.start[t] = entry == 0 || entry > d88.disk_size() || start < 0 ? -1 : start;
  }
  return starts;
}

}  // namespace

CanonicalResult canonical_image(d88::D88File& d88, int index, std::vector<std::uint8_t>& out) {
  out.assign(d88::kImageHeaderSize, 0);
  d88.select_image(index);
  out[kMediaTypeOffset] = static_cast<std::uint8_t>(std::max(d88.media_type(), 0));
  const TrackStarts starts = track_starts(d88, index);
  // Twice the image's own bytes, as a comparison of two dumps may read at most.
  const std::int64_t limit = std::min<std::int64_t>(
      2 * std::max<std::int64_t>(starts.image_end - d88.image_offset(index), 0) +
          d88::kImageHeaderSize,
      std::numeric_limits<std::int32_t>::max());
  std::int64_t records_left = d88::kMaxWalkRecords;
  std::vector<d88::RecordInfo> listed(d88::kMaxWalkRecords);
  std::vector<d88::RecordInfo> kept;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    if (starts.start[t] < 0) continue;
    const int count = d88.list_records(t, listed.data(), d88::kMaxWalkRecords);
    const std::int64_t bound = starts.bound(t);
    kept.clear();
    for (int i = 0; i < count; ++i) {
      const d88::RecordInfo& record = listed[static_cast<std::size_t>(i)];
      // A sector read stops at a record whose count is 0, before looking at its ID.
      if (record.offset >= bound || record.count == 0) break;
      kept.push_back(record);
    }
    if (kept.empty()) continue;
    records_left -= static_cast<std::int64_t>(kept.size());
    if (records_left < 0) return CanonicalResult::kTooLarge;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const d88::RecordInfo& a, const d88::RecordInfo& b) {
                       return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
                     });
    put_le32(&out[kTrackTableOffset + 4 * t], static_cast<std::uint32_t>(out.size()));
    for (const d88::RecordInfo& record : kept) {
      const std::size_t at = out.size();
      if (static_cast<std::int64_t>(at) + d88::kRecordHeaderSize + record.present > limit) {
        return CanonicalResult::kTooLarge;
      }
      out.resize(at + d88::kRecordHeaderSize + static_cast<std::size_t>(record.present), 0);
      std::uint8_t* header = &out[at];
      header[0] = record.c;
      header[1] = record.h;
      header[2] = record.r;
      header[3] = record.n;
      put_le16(header + 4, static_cast<int>(kept.size()));
      header[6] = record.density;
      header[7] = record.deleted;
      header[8] = record.status;
      put_le16(header + 14, record.present);
      const std::size_t read =
          d88.read_bytes(record.offset + d88::kRecordHeaderSize, header + d88::kRecordHeaderSize,
                         static_cast<std::size_t>(record.present));
      std::fill(header + d88::kRecordHeaderSize + read,
                header + d88::kRecordHeaderSize + record.present, 0);
    }
  }
  put_le32(&out[kSizeOffset], static_cast<std::uint32_t>(out.size()));
  out[kWriteProtectOffset] = 0;
  return CanonicalResult::kMade;
}

}  // namespace talvenrode
