#include "d88/file_check.h"

#include "d88/d88_file.h"

namespace d88 {
namespace {

/// Needs the file's size; a file without one has no quirks that can be known.
void find_quirks(D88File& d88, FileCheck& check) {
  const std::int64_t size = d88.file_size();
  if (size < 0) return;
  // Every image but the last is followed by a whole header, so only the last can be short.
  const int last = d88.image_count() - 1;
  if (!d88.select_image(last)) return;
  const std::int64_t offset = d88.image_offset(last);
  const std::int64_t recorded = d88.disk_size();
  if (recorded > size - offset) check.cut_short = CutShort{last, recorded, size - offset};
  const std::int64_t next = offset + recorded;
  check.images_past_limit =
      d88.image_count() == kMaxImages && next >= 0 && next <= size - kImageHeaderSize;
}

}  // namespace

FileCheck check_file(D88File& d88) {
  FileCheck check;
  if (d88.image_count() == 0 || !d88.select_image(0)) {
    check.read_error = d88.error();
    if (check.read_error == 0) check.not_d88 = NotD88::kShorterThanHeader;
    return check;
  }
  if (d88.disk_size() < kImageHeaderSize) {
    check.not_d88 = NotD88::kFirstImageTooSmall;
    check.first_image_size = d88.disk_size();
    return check;
  }
  find_quirks(d88, check);
  check.read_error = d88.error();
  return check;
}

}  // namespace d88
