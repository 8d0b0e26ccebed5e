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
    value -= 1;
  }
}

std::uint32_t crc32_of(const Bytes& bytes) {
  return static_cast<std::uint32_t>(::crc32_z(0, bytes.data(), bytes.size()));
}

namespace {

std::uint32_t le32_at(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

/// The patch's bytes before its trailer, read one at a time.
struct Reader {
  const Bytes& patch;
  std::size_t at;
  std::size_t end;

  bool get(std::uint8_t& byte) {
    if (at >= end) return false;
    byte = patch[at++];
    return true;
  }
  // read: value = 0, shift = 1; loop { x = get(); value += (x & 0x7F) * shift;
  //                                    if x & 0x80 stop; shift <<= 7; value += shift }
  bool number(std::uint64_t& value) {
    value = 0;
    std::uint64_t shift = 1;
    for (int i = 0; i < 10; ++i) {
      std::uint8_t x = 0;
      if (!get(x)) return false;
      value += (x & 0x7Fu) * shift;
      if (x & 0x80) return true;
      shift <<= 7;
      value += shift;
    }
    return false;  // longer than any number of 64 bits
  }
};

bool run_actions(Reader& in, const Bytes& source, std::uint64_t target_size, Bytes& target) {
  std::uint64_t source_cursor = 0, target_cursor = 0;
  while (in.at < in.end) {
    std::uint64_t d = 0;
    if (!in.number(d)) return false;
    const std::uint64_t length = (d >> 2) + 1;
    if (length > target_size - target.size()) return false;
    const int kind = static_cast<int>(d & 3);
    if (kind == 0) {  // source read
      if (target.size() + length > source.size()) return false;
      for (std::uint64_t i = 0; i < length; ++i) target.push_back(source[target.size()]);
    } else if (kind == 1) {  // target read
      for (std::uint64_t i = 0; i < length; ++i) {
        std::uint8_t byte = 0;
        if (!in.get(byte)) return false;
        target.push_back(byte);
      }
    } else {  // source copy or target copy
      std::uint64_t o = 0;
      if (!in.number(o)) return false;
      std::uint64_t& cursor = kind == 2 ? source_cursor : target_cursor;
      if (o & 1) {
        if ((o >> 1) > cursor) return false;
        cursor -= o >> 1;
      } else {
        cursor += o >> 1;
      }
      for (std::uint64_t i = 0; i < length; ++i) {
        const Bytes& from = kind == 2 ? source : target;
        if (cursor >= from.size()) return false;
        target.push_back(from[cursor++]);
      }
    }
  }
  return target.size() == target_size;
}

}  // namespace

bool plain_apply(const Bytes& patch, const Bytes& source, Bytes& target) {
  target.clear();
  if (patch.size() < 4 + 3 + 12 || patch[0] != 'B' || patch[1] != 'P' || patch[2] != 'S' ||
      patch[3] != '1') {
    return false;
  }
  const std::size_t trailer = patch.size() - 12;
  if (crc32_of(Bytes(patch.begin(), patch.end() - 4)) != le32_at(patch, patch.size() - 4)) {
    return false;
  }
  Reader in{patch, 4, trailer};
  std::uint64_t source_size = 0, target_size = 0, metadata_size = 0;
  if (!in.number(source_size) || !in.number(target_size) || !in.number(metadata_size)) {
    return false;
  }
  if (source_size != source.size() || crc32_of(source) != le32_at(patch, trailer)) return false;
  if (metadata_size > in.end - in.at) return false;
  in.at += metadata_size;
  const bool ok = run_actions(in, source, target_size, target) &&
                  crc32_of(target) == le32_at(patch, trailer + 4);
  if (!ok) target.clear();
  return ok;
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
  return distance << 1 | (move < 0 ? 1 : 0);
}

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
  append_le32(patch, patch_crc_.value_or(crc32_of(patch)));
  return patch;
}

}  // namespace bpstest
