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
/// A match shorter than this is held back while the next position is looked at, in case
/// a better one starts there; no longer, so that the look-ahead costs a bounded amount of
/// comparing for each byte.
constexpr std::size_t kMaxLazyLength = 32;
/// Long matches are found through windows of this many bytes, at every kLongStride-th
/// position, even where short windows repeat too often for their chains to reach them.
constexpr std::size_t kLongWindow = 32;
constexpr std::size_t kLongStride = 8;
constexpr int kMaxLongChain = 8;
/// A run equal to the source at the same offset this long is taken as it comes.
constexpr std::size_t kLongRun = 32;
/// Where a run from the source breaks off, a run of kLongRun bytes that resumes it within
/// kMaxGap bytes of the target and kMaxShift bytes of the source, after bytes changed,
/// inserted or deleted, is taken without looking for other matches.
constexpr std::size_t kMaxGap = 8;
constexpr std::int64_t kMaxShift = 16;
/// In a long stretch of bytes taken as they are, one position more is passed over between
/// two looked at for every 2^kSkipShift bytes of it: what has no match is passed quickly,
/// and a match found late is extended back over what was passed.
constexpr int kSkipShift = 7;

std::uint64_t le64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

/// The hash of the `kBytes` bytes at `window`, in `bits` bits.
template <std::size_t kBytes>
std::uint32_t window_hash(const std::uint8_t* window, int bits) {
  static_assert(kBytes == kWindow || kBytes == kLongWindow, "no hash for windows of this size");
  if constexpr (kBytes == kWindow) {
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(window[0]) | static_cast<std::uint32_t>(window[1]) << 8 |
        static_cast<std::uint32_t>(window[2]) << 16 | static_cast<std::uint32_t>(window[3]) << 24;
    return (bytes * 2654435761u) >> (32 - bits);
  } else {
    std::uint64_t h = 0;
    for (std::size_t at = 0; at < kBytes; at += 8) {
      h = (h ^ le64(window + at)) * 0x9E3779B97F4A7C15u;
      h ^= h >> 29;
    }
    return static_cast<std::uint32_t>(h >> (64 - bits));
  }
}

/// Every 4-byte window of the source, by hash: the chain of each hash goes from its last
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
      std::uint32_t& head = head_[window_hash<kWindow>(source + q, bits_)];
      next_[q] = head;
      head = static_cast<std::uint32_t>(q + 1);
    }
  }

  std::uint32_t first(const std::uint8_t* window) const {
    return head_[window_hash<kWindow>(window, bits_)];
  }
  std::uint32_t next(std::uint32_t entry) const { return next_[entry - 1]; }
  std::size_t position(std::uint32_t entry) const { return entry - 1; }

 private:
  int bits_ = 0;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> next_;
};

/// Windows of `kBytes` bytes at the positions added, in the order added, by hash, the
/// last first. The table grows with the positions, so memory follows how many were added
/// rather than the size of what they are in. Entries are indices into `entries_` plus one.
template <std::size_t kBytes>
class AddedIndex {
 public:
  explicit AddedIndex(const std::uint8_t* data) : data_(data) {}

  bool empty() const { return entries_.empty(); }

  /// Makes room for `count` positions at once.
  void reserve(std::size_t count) {
    while (2 * head_.size() < count && bits_ < 24) grow();
    entries_.reserve(count);
  }

  void add(std::size_t position) {
    if (entries_.size() >= 2 * head_.size()) grow();
    std::uint32_t& head = head_[window_hash<kBytes>(data_ + position, bits_)];
    entries_.push_back({static_cast<std::uint32_t>(position), head});
    head = static_cast<std::uint32_t>(entries_.size());
  }

  std::uint32_t first(const std::uint8_t* window) const {
    return empty() ? 0 : head_[window_hash<kBytes>(window, bits_)];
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
      std::uint32_t& head = head_[window_hash<kBytes>(data_ + entries_[e].position, bits_)];
      entries_[e].next = head;
      head = static_cast<std::uint32_t>(e + 1);
    }
  }

  const std::uint8_t* data_;
  int bits_ = 0;
  std::vector<std::uint32_t> head_;
  std::vector<Entry> entries_;
};

class Encoder {
 public:
  Encoder(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
          std::size_t target_size, PatchWriter& writer)
      : s_(source),
        m_(source_size),
        t_(target),
        n_(target_size),
        w_(writer),
        source_long_(s_),
        target_index_(t_),
        target_long_(t_) {}

  void run() {
    while (w_.position() < n_) {
      const std::size_t i = w_.position();
      const std::size_t run = same_offset_run(i);
      if (run >= kLongRun) {
        take({ActionKind::kSourceRead, i, run, 0});
        continue;
      }
      if (i == broke_at_ && resume(i)) continue;
      const Match best = best_match(i, run);
      if (!w_.worth(best.length, best.cost)) {
        literals(std::min(1 + (w_.literals_pending() >> kSkipShift), n_ - i));
        continue;
      }
      if (best.length < kMaxLazyLength && n_ - i > 1) {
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

  /// Takes the bytes from `i` on up to where the run from the source that broke off
  /// before them resumes, and that run, if it resumes near: false if it does not.
  bool resume(std::size_t i) {
    for (std::size_t gap = 0; gap <= kMaxGap && n_ - i - gap >= kLongRun; ++gap) {
      const std::size_t at = i + gap;
      const std::int64_t on = static_cast<std::int64_t>(at) + diagonal_;
      for (std::int64_t shift = 0; shift <= 2 * kMaxShift; ++shift) {
        const std::int64_t q = on + (shift & 1 ? -(shift + 1) / 2 : shift / 2);  // 0, -1, 1, ...
        if (q < 0 || static_cast<std::uint64_t>(q) >= m_) continue;
        const auto from = static_cast<std::size_t>(q);
        if (m_ - from < kLongRun || s_[from] != t_[at] ||
            match_length(s_ + from, t_ + at, kLongRun) < kLongRun) {
          continue;
        }
        literals(gap);
        const std::size_t length = match_length(s_ + from, t_ + at, std::min(m_ - from, n_ - at));
        take({from == at ? ActionKind::kSourceRead : ActionKind::kSourceCopy, from, length, 0});
        return true;
      }
    }
    return false;
  }

  Match best_match(std::size_t i, std::size_t run) {
    if (looked_ahead_at_ == i) return looked_ahead_;
    Match best;
    best.from = i;
    if (run > 0) best = {ActionKind::kSourceRead, i, run, w_.source_read_cost(run)};
    if (n_ - i < kWindow) return best;
    // Indexing the whole source is not worth it for the last few bytes of the target.
    if (m_ >= kWindow && (source_index_.built() || n_ - i >= kLongRun)) {
      if (!source_index_.built()) index_source();
      try_chain(source_index_, ActionKind::kSourceCopy, i, 0, kMaxChain, best);
    }
    try_chain(target_index_, ActionKind::kTargetCopy, i, 0, kMaxChain, best);
    try_candidate(ActionKind::kSourceCopy, source_next_ + (i - source_next_at_), i, best);
    try_candidate(ActionKind::kTargetCopy, target_next_ + (i - target_next_at_), i, best);
    // The long windows hold every kLongStride-th position: a match is found there from
    // one of the next kLongStride positions. Bytes taken as they are before it come back
    // when it is taken; right after a match there are none, so look that far ahead in the
    // source now, where most long matches after an edit are.
    if (n_ - i >= kLongWindow) {
      try_chain(target_long_, ActionKind::kTargetCopy, i, 0, kMaxLongChain, best);
    }
    const std::size_t probes =
        w_.literals_pending() == 0 && best.length < kLongWindow ? kLongStride : 1;
    for (std::size_t k = 0; k < probes && n_ - i - k >= kLongWindow; ++k) {
      try_chain(source_long_, ActionKind::kSourceCopy, i, k, kMaxLongChain, best);
    }
    return best;
  }

  /// Tries the candidates of the chain of the window `ahead` bytes after `i`, each as
  /// the start of a match `ahead` bytes before it.
  template <typename Index>
  void try_chain(const Index& index, ActionKind kind, std::size_t i, std::size_t ahead, int tries,
                 Match& best) const {
    for (std::uint32_t entry = index.first(t_ + i + ahead); entry != 0 && tries-- > 0;
         entry = index.next(entry)) {
      const std::size_t q = index.position(entry);
      if (q >= ahead && try_candidate(kind, q - ahead, i, best)) return;
    }
  }

  /// Takes the match of the target at `i` with the source, or with the target, at `q`
  /// as the best if it is; true if it is long enough to look no further.
  bool try_candidate(ActionKind kind, std::size_t q, std::size_t i, Match& best) const {
    const bool from_source = kind == ActionKind::kSourceCopy;
    if (from_source ? q >= m_ || q == i : q >= i) return false;  // q == i: the source read's
    const std::uint8_t* base = from_source ? s_ : t_;
    // A target copy may run on into what it writes.
    const std::size_t limit = std::min(from_source ? m_ - q : n_ - q, n_ - i);
    // It wins only with more than `need` bytes: look at the last of them first.
    const std::int64_t need = std::max<std::int64_t>(best.gain() + cost(kind, q, 1), 1);
    if (static_cast<std::uint64_t>(need) > limit) return false;
    const auto last = static_cast<std::size_t>(need) - 1;
    if (base[q + last] != t_[i + last]) return false;
    const std::size_t length = match_length(base + q, t_ + i, limit);
    const Match match{kind, q, length, cost(kind, q, length)};
    if (match.beats(best)) best = match;
    return length >= kNiceLength;
  }

  void index_source() {
    source_index_.build(s_, m_);
    source_long_.reserve(m_ / kLongStride);
    for (std::size_t q = 0; m_ - q >= kLongWindow; q += kLongStride) source_long_.add(q);
  }

  int cost(ActionKind kind, std::size_t from, std::size_t length) const {
    return kind == ActionKind::kSourceCopy ? w_.source_copy_cost(from, length)
                                           : w_.target_copy_cost(from, length);
  }

  /// Adds target positions to the target's index, which finds runs that repeat earlier
  /// ones: those taken as they are or copied from the target. Runs read or copied from
  /// the source are left out, as the source's index finds them.
  void index_target(std::size_t from, std::size_t to) {
    for (std::size_t q = from; q < to && n_ - q >= kWindow; ++q) {
      target_index_.add(q);
      if (q % kLongStride == 0 && n_ - q >= kLongWindow) target_long_.add(q);
    }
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
        diagonal_ = 0;
        broke_at_ = w_.position();
        break;
      case ActionKind::kSourceCopy:
        diagonal_ = static_cast<std::int64_t>(match.from) - static_cast<std::int64_t>(i - back);
        w_.source_copy(match.from, match.length);
        broke_at_ = w_.position();
        source_next_ = match.from + match.length;
        source_next_at_ = w_.position();
        break;
      case ActionKind::kTargetCopy:
        index_target(i, i + match.length - back);
        w_.target_copy(match.from, match.length);
        target_next_ = match.from + match.length;
        target_next_at_ = w_.position();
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
  AddedIndex<kLongWindow> source_long_;
  AddedIndex<kWindow> target_index_;
  AddedIndex<kLongWindow> target_long_;
  // Where the last source copy, and the last target copy, would go on at target position
  // `*_at_`: so a run that repeats after an insertion or a change is found at once.
  std::size_t source_next_ = 0;
  std::size_t source_next_at_ = 0;
  std::size_t target_next_ = 0;
  std::size_t target_next_at_ = 0;
  std::int64_t diagonal_ = 0;  // source offset less target offset of the last source run
  std::size_t broke_at_ = 0;   // where it ended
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
