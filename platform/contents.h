#ifndef PLATFORM_CONTENTS_H
#define PLATFORM_CONTENTS_H

#include <cstddef>
#include <cstdint>

namespace talvenrode {

/// The bytes of a file to be written, had a piece at a time, so that no more of them
/// need be in memory at once than the piece at hand.
class Contents {
 public:
  virtual ~Contents() = default;

  virtual std::uint64_t size() const = 0;
  /// The bytes from `offset` (below size()) on: a pointer to `count` (> 0) of them, valid
  /// until the next call; null, with `error` set to an errno value, when they cannot be had.
  virtual const std::uint8_t* piece(std::uint64_t offset, std::size_t& count, int& error) = 0;
  /// Every byte has been had, and the file is about to take its place. What the bytes
  /// were read from may be let go now: it may be the file replaced, and Windows renames
  /// over no file that is open.
  virtual void written() {}
};

/// Bytes held in memory, as one piece.
class BytesContents : public Contents {
 public:
  BytesContents(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  std::uint64_t size() const override { return size_; }
  const std::uint8_t* piece(std::uint64_t offset, std::size_t& count, int&) override {
    count = size_ - static_cast<std::size_t>(offset);
    return bytes_ + offset;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
};

}  // namespace talvenrode

#endif  // PLATFORM_CONTENTS_H
