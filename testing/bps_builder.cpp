/*
 * Assembles BPS patches in memory, byte by byte. The setters only store values, while the action
 * methods append their encoding at once to a single stream, so the order of those calls is the
 * order in the patch. build() then puts the header in front of that stream and the three checksums
 * behind it. The actions are not compared with the stored sizes or checksums, so a patch can
 * contradict itself.
 */
#include "testing/bps_builder.h"

#include <zlib.h>

namespace bpstest {
namespace {

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void append_le32(Bytes& to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes number(std::uint64_t value) {
  // write n: loop { x = n & 0x7F; n >>= 7; if n == 0 { put(0x80 | x); stop } put(x); n -= 1 }
  Bytes out;
  for (;;) {
    const std::uint64_t x = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<std::uint8_t>(0x80 | x));
      return out;
    }
    out.push_back(static_cast<std::uint8_t>(x));
    // Taking one off gives each value a single encoding: 127 is FF, and 128 is 00 80, as 128 >> 7
    // is 1 and one less is 0. The value is not zero here, so it cannot wrap.
    value -= 1;
  }
}

std::uint32_t crc32_of(const Bytes& bytes) {
  // No bytes give 0, which is what the builder's two checksums start as.
  return static_cast<std::uint32_t>(::crc32_z(0, bytes.data(), bytes.size()));
}

PatchBuilder& PatchBuilder::pair(const Bytes& source, const Bytes& target) {
  source_size_ = source.size();
  target_size_ = target.size();
  source_crc_ = crc32_of(source);
  target_crc_ = crc32_of(target);
  return *this;
}

PatchBuilder& PatchBuilder::source_size(std::uint64_t size) {
  source_size_ = size;
  return *this;
}

PatchBuilder& PatchBuilder::target_size(std::uint64_t size) {
  target_size_ = size;
  return *this;
}

PatchBuilder& PatchBuilder::source_crc(std::uint32_t crc) {
  source_crc_ = crc;
  return *this;
}

PatchBuilder& PatchBuilder::target_crc(std::uint32_t crc) {
  target_crc_ = crc;
  return *this;
}

PatchBuilder& PatchBuilder::metadata(const std::string& text) {
  metadata_ = text;
  return *this;
}

PatchBuilder& PatchBuilder::metadata_size(std::uint64_t size) {
  metadata_size_ = size;
  return *this;
}

PatchBuilder& PatchBuilder::raw_header(const Bytes& bytes) {
  raw_header_ = bytes;
  return *this;
}

std::uint64_t PatchBuilder::offset_number(std::int64_t move) {
  // The cursor moves by o >> 1, backwards when o & 1.
  const std::uint64_t distance =
      move < 0 ? 0 - static_cast<std::uint64_t>(move) : static_cast<std::uint64_t>(move);
  // The sign goes in the lowest bit: a move of 3 becomes 6, one of -3 becomes 7.
  return distance << 1 | (move < 0 ? 1 : 0);
}

// Length 5 of kind 3 gives 4 << 2 | 3 = 19, written as the byte 93. A length of 0 would wrap, so
// target_read() needs at least one byte.
PatchBuilder& PatchBuilder::action(int kind, std::uint64_t length) {
  // kind = d & 3, length = (d >> 2) + 1
  append(actions_, bpstest::number((length - 1) << 2 | static_cast<std::uint64_t>(kind)));
  return *this;
}

PatchBuilder& PatchBuilder::source_read(std::uint64_t length) { return action(0, length); }

PatchBuilder& PatchBuilder::target_read(const Bytes& bytes) {
  action(1, bytes.size());
  append(actions_, bytes);
  return *this;
}

PatchBuilder& PatchBuilder::source_copy(std::uint64_t length, std::int64_t move) {
  action(2, length);
  return number(offset_number(move));
}

PatchBuilder& PatchBuilder::target_copy(std::uint64_t length, std::int64_t move) {
  action(3, length);
  return number(offset_number(move));
}

PatchBuilder& PatchBuilder::number(std::uint64_t value) {
  append(actions_, bpstest::number(value));
  return *this;
}

PatchBuilder& PatchBuilder::bytes(const Bytes& bytes) {
  append(actions_, bytes);
  return *this;
}

PatchBuilder& PatchBuilder::patch_crc(std::uint32_t crc) {
  patch_crc_ = crc;
  return *this;
}

Bytes PatchBuilder::build() const {
  Bytes patch = {'B', 'P', 'S', '1'};
  // A raw header takes over even when it is empty, and then the sizes and metadata set elsewhere
  // go unused.
  if (raw_header_) {
    append(patch, *raw_header_);
  } else {
    append(patch, bpstest::number(source_size_));
    append(patch, bpstest::number(target_size_));
    append(patch, bpstest::number(metadata_size_.value_or(metadata_.size())));
    patch.insert(patch.end(), metadata_.begin(), metadata_.end());
  }
  append(patch, actions_);
  append_le32(patch, source_crc_);
  append_le32(patch, target_crc_);
  // This checksum covers all the bytes before it, the other two checksums included, so it has to
  // come last.
  append_le32(patch, patch_crc_.value_or(crc32_of(patch)));
  return patch;
}

}  // namespace bpstest
