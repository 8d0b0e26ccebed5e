#include "patch/bps_encode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "patch/bps_patch_writer.h"

namespace bps {
namespace {

constexpr std::size_t kWindow = 4;        // bytes hashed to find candidates
constexpr int kMaxChain = 32;             // candidates tried at one position, in each index
constexpr std::size_t kNiceLength = 512;  // a match this long is taken without trying more
/// A run equal to the source at the same offset this long is taken as it comes.
constexpr std::size_t kLongRun = 32;
/// At most this many bytes of a substitution before such a run are taken as they are,
/// without looking for matches.
constexpr std::size_t kMaxGap = 8;
/// In a long stretch of bytes taken as they are, one position more is passed over between
/// two looked at for every 2^kSkipShift bytes of it: what has no match is passed quickly,
/// and a match found late is extended back over what was passed.
constexpr int kSkipShift = 7;

std::uint32_t window_hash(const std::uint8_t* window, int bits) {
  const std::uint32_t bytes =
      static_cast<std::uint32_t>(window[0]) | static_cast<std::uint32_t>(window[1]) << 8 |
      static_cast<std::uint32_t>(window[2]) << 16 | static_cast<std::uint32_t>(window[3]) << 24;
  return (bytes * 2654435761u) >> (32 - bits);
}

/// Every window of the source, by hash: the chain of each hash goes from its last
/// position to its first. Entries are positions plus one; 0 ends a chain.
class SourceIndex {
 public:
  bool built() const { return !head_.empty(); }

  void build(const std::uint8_t* source, std::size_t size) {
    bits_ = 10;
    while (bits_ < 22 && (std::size_t{1} << bits_) < size / 2) ++bits_;
    head_.assign(std::size_t{1} << bits_, 0);
    next_.resize(size - kWindow + 1);
    for (std::size_t q = 0; q < next_.size(); ++q) {
      std::uint32_t& head = head_[window_hash(source + q, bits_)];
      next_[q] = head;
      head = static_cast<std::uint32_t>(q + 1);
    }
  }

  std::uint32_t first(const std::uint8_t* window) const {
    return head_[window_hash(window, bits_)];
  }
  std::uint32_t next(std::uint32_t entry) const { return next_[entry - 1]; }
  std::size_t position(std::uint32_t entry) const { return entry - 1; }

 private:
  int bits_ = 0;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> next_;
};

/// Windows of the target at the positions added, in the order added, by hash, the last
/// first. The table grows with the positions, so memory follows how many were added
/// rather than the target's size. Entries are indices into `entries_` plus one.
class TargetIndex {
 public:
  explicit TargetIndex(const std::uint8_t* target) : target_(target) {}

  bool empty() const { return entries_.empty(); }

  void add(std::size_t position) {
    if (entries_.size() >= 2 * head_.size()) grow();
    std::uint32_t& head = head_[window_hash(target_ + position, bits_)];
    entries_.push_back({static_cast<std::uint32_t>(position), head});
    head = static_cast<std::uint32_t>(entries_.size());
  }

  std::uint32_t first(const std::uint8_t* window) const {
    return head_[window_hash(window, bits_)];
  }
  std::uint32_t next(std::uint32_t entry) const { return entries_[entry - 1].next; }
  std::size_t position(std::uint32_t entry) const { return entries_[entry - 1].position; }

 private:
  struct Entry {
    std::uint32_t position;
    std::uint32_t next;
  };

  void grow() {
    bits_ = head_.empty() ? 12 : std::min(bits_ + 1, 24);
    head_.assign(std::size_t{1} << bits_, 0);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::uint32_t& head = head_[window_hash(target_ + entries_[e].position, bits_)];
      entries_[e].next = head;
      head = static_cast<std::uint32_t>(e + 1);
    }
  }

  const std::uint8_t* target_;
  int bits_ = 0;
  std::vector<std::uint32_t> head_;
  std::vector<Entry> entries_;
};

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

class Encoder {
 public:
  Encoder(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
          std::size_t target_size, PatchWriter& writer)
      : s_(source), m_(source_size), t_(target), n_(target_size), w_(writer), target_index_(t_) {}

  void run() {
    while (w_.position() < n_) {
      const std::size_t i = w_.position();
      const std::size_t run = same_offset_run(i);
      if (run >= kLongRun) {
        take({ActionKind::kSourceRead, i, run, 0});
        continue;
      }
      const std::size_t gap = substitution_gap(i);
      if (gap > 0) {
        literals(gap);
        continue;
      }
      const Match best = best_match(i, run);
      if (!w_.worth(best.length, best.cost)) {
        literals(std::min(1 + (w_.literals_pending() >> kSkipShift), n_ - i));
        continue;
      }
      if (best.length < kNiceLength && n_ - i > 1) {
        // One byte taken as it is may let a better match start at the next; a target
        // read begun for it costs its number.
        const Match later = best_match(i + 1, same_offset_run(i + 1));
        if (later.gain() - (w_.literals_pending() > 0 ? 0 : 1) > best.gain()) {
          literals(1);
          looked_ahead_ = later;
          looked_ahead_at_ = i + 1;
          continue;
        }
      }
      take(best);
    }
  }

 private:
  /// How far the target from `i` on equals the source at the same offset, up to `limit`.
  std::size_t same_offset_run(std::size_t i, std::size_t limit = SIZE_MAX) const {
    const std::size_t end = std::min({limit, m_, n_});
    return i < end ? match_length(s_ + i, t_ + i, end - i) : 0;
  }

  /// How many bytes from `i` on differ from the source before a long run at the same
  /// offset resumes; 0 if none does within kMaxGap.
  std::size_t substitution_gap(std::size_t i) const {
    for (std::size_t gap = 1; gap <= kMaxGap && i + gap < m_ && i + gap < n_; ++gap) {
      if (same_offset_run(i + gap, i + gap + kLongRun) == kLongRun) return gap;
    }
    return 0;
  }

  Match best_match(std::size_t i, std::size_t run) {
    if (looked_ahead_at_ == i) return looked_ahead_;
    Match best;
    best.from = i;
    if (run > 0) best = {ActionKind::kSourceRead, i, run, w_.source_read_cost(run)};
    if (n_ - i < kWindow) return best;
    if (m_ >= kWindow) {
      if (!source_index_.built()) source_index_.build(s_, m_);
      try_chain(source_index_, ActionKind::kSourceCopy, i, best);
    }
    if (!target_index_.empty()) try_chain(target_index_, ActionKind::kTargetCopy, i, best);
    return best;
  }

  template <typename Index>
  void try_chain(const Index& index, ActionKind kind, std::size_t i, Match& best) const {
    const bool from_source = kind == ActionKind::kSourceCopy;
    const std::uint8_t* base = from_source ? s_ : t_;
    const std::size_t end = from_source ? m_ : n_;  // a target copy may run into its output
    int tries = kMaxChain;
    for (std::uint32_t entry = index.first(t_ + i); entry != 0 && tries-- > 0;
         entry = index.next(entry)) {
      const std::size_t q = index.position(entry);
      if (from_source && q == i) continue;  // the source read's, which costs less
      const std::size_t limit = std::min(end - q, n_ - i);
      // It wins only with more than `need` bytes: look at the last of them first.
      const std::int64_t need = std::max<std::int64_t>(best.gain() + cost(kind, q, 1), 1);
      if (static_cast<std::uint64_t>(need) > limit) continue;
      const auto last = static_cast<std::size_t>(need) - 1;
      if (base[q + last] != t_[i + last]) continue;
      const std::size_t length = match_length(base + q, t_ + i, limit);
      const Match match{kind, q, length, cost(kind, q, length)};
      if (match.beats(best)) best = match;
      if (length >= kNiceLength) return;
    }
  }

  int cost(ActionKind kind, std::size_t from, std::size_t length) const {
    return kind == ActionKind::kSourceCopy ? w_.source_copy_cost(from, length)
                                           : w_.target_copy_cost(from, length);
  }

  /// Adds target positions to the target's index, which finds runs that repeat earlier
  /// ones: those taken as they are or copied from the target. Runs read or copied from
  /// the source are left out, as the source's index finds them.
  void index_target(std::size_t from, std::size_t to) {
    if (n_ < kWindow) return;
    to = std::min(to, n_ - kWindow + 1);
    for (std::size_t q = from; q < to; ++q) target_index_.add(q);
  }

  void literals(std::size_t count) {
    const std::size_t i = w_.position();
    index_target(i, i + count);
    w_.literals(count);
  }

  /// Writes `match`, extended back over the bytes taken as they are before it that it
  /// also holds.
  void take(Match match) {
    const std::size_t i = w_.position();
    const std::uint8_t* base = match.kind == ActionKind::kTargetCopy ? t_ : s_;
    const std::size_t pending = w_.literals_pending();
    std::size_t back = 0;
    while (back < pending && back < match.from && base[match.from - back - 1] == t_[i - back - 1]) {
      ++back;
    }
    w_.retract(back);
    match.from -= back;
    match.length += back;
    switch (match.kind) {
      case ActionKind::kSourceRead:
        w_.source_read(match.length);
        break;
      case ActionKind::kSourceCopy:
        w_.source_copy(match.from, match.length);
        break;
      case ActionKind::kTargetCopy:
        index_target(i, i + match.length - back);
        w_.target_copy(match.from, match.length);
        break;
      case ActionKind::kTargetRead:
        break;
    }
  }

  const std::uint8_t* s_;
  const std::size_t m_;
  const std::uint8_t* t_;
  const std::size_t n_;
  PatchWriter& w_;
  SourceIndex source_index_;
  TargetIndex target_index_;
  // The best match at the position after a byte taken as it is, found looking ahead.
  Match looked_ahead_;
  std::size_t looked_ahead_at_ = SIZE_MAX;
};

}  // namespace

bool create_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                  std::size_t target_size, std::string_view metadata,
                  std::vector<std::uint8_t>& patch) {
  patch.clear();
  if (source_size > kMaxEncodeSize || target_size > kMaxEncodeSize) return false;
  PatchWriter writer(source, source_size, target, target_size, metadata);
  Encoder(source, source_size, target, target_size, writer).run();
  patch = writer.finish();
  return true;
}

}  // namespace bps
