/*
 * Appends a patch piece by piece to one byte vector: the header on construction, then actions,
 * then the checksums. Literal bytes only move a position forward and are written as one target
 * read when the next read or copy, or the finish, flushes them. Each copy is encoded relative to
 * its own cursor, so actions must come in target order.
 */
#include "patch/bps_patch_writer.h"

#include "patch/bps_number.h"
#include "patch/crc32.h"

namespace bps {
namespace {

// Needs a length of at least 1, since one less is stored: a source copy of 5 bytes gives 4 << 2 |
// 2 = 18.
std::uint64_t action_number(ActionKind kind, std::size_t length) {
  return (static_cast<std::uint64_t>(length - 1) << 2) | static_cast<std::uint64_t>(kind);
}

void put_le32(std::uint32_t value, std::vector<std::uint8_t>& out) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

PatchWriter::PatchWriter(const std::uint8_t* source, std::size_t source_size,
                         const std::uint8_t* target, std::size_t target_size,
                         std::string_view metadata)
    : source_(source), source_size_(source_size), target_(target), target_size_(target_size) {
  patch_.assign(kMagic, kMagic + kMagicSize);
  write_number(source_size, patch_);
  write_number(target_size, patch_);
  write_number(metadata.size(), patch_);
  patch_.insert(patch_.end(), metadata.begin(), metadata.end());
}

// The sign goes in the lowest bit: with the cursor at 100, from 103 gives 6 and from 97 gives 7.
std::uint64_t PatchWriter::offset_number(std::size_t from, std::size_t cursor) {
  return from >= cursor ? static_cast<std::uint64_t>(from - cursor) << 1
                        : static_cast<std::uint64_t>(cursor - from) << 1 | 1;
}

int PatchWriter::source_read_cost(std::size_t length) const {
  return number_size(action_number(ActionKind::kSourceRead, length));
}

// Holds only until the next source copy, which moves the cursor.
int PatchWriter::source_copy_cost(std::size_t from, std::size_t length) const {
  return number_size(action_number(ActionKind::kSourceCopy, length)) +
         number_size(offset_number(from, source_cursor_));
}

int PatchWriter::target_copy_cost(std::size_t from, std::size_t length) const {
  return number_size(action_number(ActionKind::kTargetCopy, length)) +
         number_size(offset_number(from, target_cursor_));
}

void PatchWriter::flush_literals() {
  if (literal_start_ == position_) return;
  write_number(action_number(ActionKind::kTargetRead, position_ - literal_start_), patch_);
  patch_.insert(patch_.end(), target_ + literal_start_, target_ + position_);
  literal_start_ = position_;
}

void PatchWriter::action(ActionKind kind, std::size_t length) {
  // Must run before position_ moves, or the pending target read would take in this action's bytes
  // too.
  flush_literals();
  write_number(action_number(kind, length), patch_);
  position_ += length;
  literal_start_ = position_;
}

void PatchWriter::source_read(std::size_t length) { action(ActionKind::kSourceRead, length); }

void PatchWriter::source_copy(std::size_t from, std::size_t length) {
  action(ActionKind::kSourceCopy, length);
  // Uses the cursor as the previous source copy left it, so it is updated only afterwards.
  write_number(offset_number(from, source_cursor_), patch_);
  source_cursor_ = from + length;
}

void PatchWriter::target_copy(std::size_t from, std::size_t length) {
  action(ActionKind::kTargetCopy, length);
  write_number(offset_number(from, target_cursor_), patch_);
  target_cursor_ = from + length;
}

std::vector<std::uint8_t> PatchWriter::finish() {
  flush_literals();
  put_le32(crc32(source_, source_size_), patch_);
  put_le32(crc32(target_, target_size_), patch_);
  // Comes last because it covers the two checksums just appended.
  put_le32(crc32(patch_.data(), patch_.size()), patch_);
  return std::move(patch_);
}

}  // namespace bps
