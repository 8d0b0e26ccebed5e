/*
 * Works out from the offsets and sizes the D88 reader has indexed which bytes each image owns, and
 * answers later queries by comparing ranges. The constructor fills two tables in step, both by
 * image: its own range, and the other images that overlap it. Both queries test the first table,
 * then search the second.
 */
#include "disk/image_bounds.h"

#include <algorithm>

#include "d88/d88_file.h"

namespace talvenrode {

ImageBounds::ImageBounds(const d88::D88File& d88) {
  // A negative file size sets no limit, so the recorded size alone then ends an image's own range.
  const std::int64_t file_end = d88.file_size() < 0 ? INT64_MAX : d88.file_size();
  std::vector<Range> extents;  // of every image: its header, and as much as its size says
  for (int i = 0; i < d88.image_count(); ++i) {
    const std::int64_t offset = d88.image_offset(i);
    const std::int64_t size = d88.recorded_size(i);
    extents.push_back({offset, d88.image_end(i), i});
    // With a negative recorded size the end falls before the beginning, and no run fits.
    own_.push_back({offset + d88::kImageHeaderSize, std::min(offset + size, file_end), i});
  }
  foreign_.resize(own_.size());
  for (std::size_t i = 0; i < own_.size(); ++i) {
    for (std::size_t j = 0; j < extents.size(); ++j) {
      // Ranges are half-open, so images that merely touch do not overlap.
      if (j != i && extents[j].begin < own_[i].end && own_[i].begin < extents[j].end) {
        foreign_[i].push_back(extents[j]);
      }
    }
  }
}

int ImageBounds::shared_with(int index, std::int64_t offset, std::int64_t length) const {
  if (index < 0 || static_cast<std::size_t>(index) >= own_.size()) return -1;
  const Range& own = own_[static_cast<std::size_t>(index)];
  // Subtracting keeps a huge length from overflowing; past this test, offset + length is at most
  // own.end.
  if (offset < own.begin || length > own.end - offset) return -1;
  for (const Range& range : foreign_[static_cast<std::size_t>(index)]) {
    if (offset < range.end && range.begin < offset + length) return range.image;
  }
  return -1;
}

bool ImageBounds::inside(int index, std::int64_t offset, std::int64_t length) const {
  if (index < 0 || static_cast<std::size_t>(index) >= own_.size()) return false;
  const Range& own = own_[static_cast<std::size_t>(index)];
  if (offset < own.begin || length > own.end - offset) return false;
  const std::vector<Range>& foreign = foreign_[static_cast<std::size_t>(index)];
  return std::none_of(foreign.begin(), foreign.end(), [offset, length](const Range& range) {
    return offset < range.end && range.begin < offset + length;
  });
}

}  // namespace talvenrode
