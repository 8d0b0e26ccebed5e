#include "d88/file_check.h"

#include "d88/d88_file.h"

namespace d88 {
namespace {

/// Needs the file's size; a file without one has no quirks that can be known.
void find_quirks(D88File& disk, FileCheck& check) {
  const std::int64_t size = disk.file_size();
  if (size < 0) return;
  // Every image but the last is followed by a whole header, so only the last can be short.
  const int last = disk.image_count() - 1;
  if (!disk.select_image(last)) return;
  const std::int64_t offset = disk.image_offset(last);
  const std::int64_t recorded = disk.disk_size();
  if (recorded > size - offset) check.cut_short = CutShort{last, recorded, size - offset};
  const std::int64_t next = offset + recorded;
  check.images_past_limit =
      disk.image_count() == kMaxImages && next >= 0 && next <= size - kImageHeaderSize;
}

}  // namespace

FileCheck check_file(D88File& disk) {
  FileCheck check;
  if (disk.image_count() == 0 || !disk.select_image(0)) {
    check.read_error = disk.error();
    if (check.read_error == 0) check.not_d88 = NotD88::kShorterThanHeader;
    return check;
  }
  if (disk.disk_size() < kImageHeaderSize) {
    check.not_d88 = NotD88::kFirstImageTooSmall;
    check.first_image_size = disk.disk_size();
    return check;
  }
  find_quirks(disk, check);
  check.read_error = disk.error();
  return check;
}

}  // namespace d88
