#ifndef TESTING_BPS_BUILDER_H
#define TESTING_BPS_BUILDER_H

// BPS patches built by hand, for tests and fuzz seeds, written straight from the format's
// description (patch/bps_format.h) and sharing no code with the codec, so that a fault
// in its writing cannot hide the same fault in its reading. The builder starts from an
// empty patch with every figure right, so a case spells out only what it bends:
//
//   auto patch = bpstest::PatchBuilder().pair(source, target)
//                    .source_read(16).target_read({1, 2, 3}).target_copy(5, -3).build();

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bpstest {

using Bytes = std::vector<std::uint8_t>;

/// `value` in the number encoding of the format.
Bytes number(std::uint64_t value);
/// zlib's CRC-32 of `bytes`.
std::uint32_t crc32_of(const Bytes& bytes);

class PatchBuilder {
 public:
  /// The sizes and CRC-32s of a patch from `source` to `target`.
  PatchBuilder& pair(const Bytes& source, const Bytes& target);
  PatchBuilder& source_size(std::uint64_t size);
  PatchBuilder& target_size(std::uint64_t size);
  PatchBuilder& source_crc(std::uint32_t crc);
  PatchBuilder& target_crc(std::uint32_t crc);
  PatchBuilder& metadata(const std::string& text);
  /// Writes `size` as the metadata size in place of the metadata's own.
  PatchBuilder& metadata_size(std::uint64_t size);
  /// Writes `bytes` between the magic and the actions in place of the three numbers and
  /// the metadata.
  PatchBuilder& raw_header(const Bytes& bytes);

  PatchBuilder& source_read(std::uint64_t length);
  PatchBuilder& target_read(const Bytes& bytes);
  /// A copy of `length` bytes after the cursor moves by `move` (back when negative).
  PatchBuilder& source_copy(std::uint64_t length, std::int64_t move);
  PatchBuilder& target_copy(std::uint64_t length, std::int64_t move);
  /// The number that starts an action of `kind` (0..3) and `length` (1..2^62), alone.
  PatchBuilder& action(int kind, std::uint64_t length);
  /// A number, or bytes, appended to the actions as they are.
  PatchBuilder& number(std::uint64_t value);
  PatchBuilder& bytes(const Bytes& bytes);

  /// Writes `crc` as the patch CRC-32 in place of the right one.
  PatchBuilder& patch_crc(std::uint32_t crc);

  Bytes build() const;

 private:
  static std::uint64_t offset_number(std::int64_t move);

  std::uint64_t source_size_ = 0;
  std::uint64_t target_size_ = 0;
  std::uint32_t source_crc_ = 0;
  std::uint32_t target_crc_ = 0;
  std::string metadata_;
  std::optional<std::uint64_t> metadata_size_;
  std::optional<Bytes> raw_header_;
  Bytes actions_;
  std::optional<std::uint32_t> patch_crc_;
};

}  // namespace bpstest

#endif  // TESTING_BPS_BUILDER_H
