#ifndef PATCH_BPS_PATCH_WRITER_H
#define PATCH_BPS_PATCH_WRITER_H

// What the encoders write a patch through: its header, its actions with the cursors they
// move, and its trailer, and what each action would cost, so that both encoders choose
// between actions by one rule. Target bytes taken as they are gather into one target read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "patch/bps_format.h"

namespace bps {

/// How many bytes from `a` and from `b` on are equal, up to `limit`.
inline std::size_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  for (; limit - n >= 8; n += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

/// An action an encoder may take next: `length` bytes of the target from `from` (of the
/// source or of the target, by `kind`), for `cost` bytes of patch. Both encoders take the
/// one that saves the most.
struct Match {
  ActionKind kind = ActionKind::kSourceRead;
  std::size_t from = 0;
  std::size_t length = 0;
  int cost = 0;

  std::int64_t gain() const { return static_cast<std::int64_t>(length) - cost; }
  bool beats(const Match& other) const {
    return gain() > other.gain() || (gain() == other.gain() && length > other.length);
  }
};

class PatchWriter {
 public:
  /// Starts a patch from `source` to `target` with `metadata`.
  PatchWriter(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
              std::size_t target_size, std::string_view metadata);

  /// How much of the target the actions so far build.
  std::size_t position() const { return position_; }

  /// Takes the next `count` bytes of the target as they are.
  void literals(std::size_t count) { position_ += count; }
  /// How many bytes taken as they are wait for their target read.
  std::size_t literals_pending() const { return position_ - literal_start_; }
  /// Gives back the last `count` of those, for a read or copy that takes them instead.
  void retract(std::size_t count) { position_ -= count; }
  void source_read(std::size_t length);
  void source_copy(std::size_t from, std::size_t length);
  void target_copy(std::size_t from, std::size_t length);

  /// The patch, once every byte of the target is built; the writer is then spent.
  std::vector<std::uint8_t> finish();

  /// Bytes the action would take in the patch.
  int source_read_cost(std::size_t length) const;
  int source_copy_cost(std::size_t from, std::size_t length) const;
  int target_copy_cost(std::size_t from, std::size_t length) const;

  /// Whether an action of `cost` bytes making `length` bytes of target is smaller than
  /// taking them as they are, here. A read or copy amid bytes taken as they are splits
  /// their target read in two, which costs one number more.
  bool worth(std::size_t length, int cost) const {
    return static_cast<std::int64_t>(length) > cost + (literals_pending() > 0 ? 1 : 0);
  }

 private:
  void flush_literals();
  void action(ActionKind kind, std::size_t length);
  static std::uint64_t offset_number(std::size_t from, std::size_t cursor);

  const std::uint8_t* source_;
  std::size_t source_size_;
  const std::uint8_t* target_;
  std::size_t target_size_;
  std::vector<std::uint8_t> patch_;
  std::size_t position_ = 0;
  std::size_t literal_start_ = 0;  // bytes from here to position_ are taken as they are
  std::size_t source_cursor_ = 0;
  std::size_t target_cursor_ = 0;
};

}  // namespace bps

#endif  // PATCH_BPS_PATCH_WRITER_H
