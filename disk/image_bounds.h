#ifndef DISK_IMAGE_BOUNDS_H
#define DISK_IMAGE_BOUNDS_H

#include <cstdint>
#include <vector>

namespace d88 {
class D88File;
}

namespace talvenrode {

/// Which bytes of a D88 file are each image's own: those past its header, up to where its
/// recorded size and the file end, less those where another image lies, which a crafted
/// file can make happen (a negative size puts the next image before the one it follows).
/// Nothing is written into an image but into its own bytes.
class ImageBounds {
 public:
  ImageBounds() = default;
  /// The bounds of every image `d88` indexed; reads nothing.
  explicit ImageBounds(const d88::D88File& d88);

  /// Whether the `length` bytes at file offset `offset` are all image `index`'s own.
  bool inside(int index, std::int64_t offset, std::int64_t length) const;
  /// Where those bytes lie within image `index` as far as its size goes, but another image
  /// lies there too: the first such image; else -1.
  int shared_with(int index, std::int64_t offset, std::int64_t length) const;

 private:
  struct Range {
    std::int64_t begin, end;
    int image;
  };
  std::vector<Range> own_;                   // by image
  std::vector<std::vector<Range>> foreign_;  // by image: other images within its own
};

}  // namespace talvenrode

#endif  // DISK_IMAGE_BOUNDS_H
