#include "patch/bps_reference_encode.h"

#include <algorithm>

#include "patch/bps_patch_writer.h"
#include "patch/suffix_array.h"

namespace bps {
namespace {

using Index = std::int32_t;

/// The text whose suffixes are sorted: the source, a separator no match runs across, the
/// target and the sentinel, each byte moved up by 2 past the two.
std::vector<Index> sorted_suffixes(const std::uint8_t* source, std::size_t m,
                                   const std::uint8_t* target, std::size_t n) {
  const std::size_t total = m + n + 2;
  std::vector<Index> text(total);
  for (std::size_t i = 0; i < m; ++i) text[i] = source[i] + 2;
  text[m] = 1;
  for (std::size_t i = 0; i < n; ++i) text[m + 1 + i] = target[i] + 2;
  text[total - 1] = 0;
  std::vector<Index> sa(total);
  suffix_array(text.data(), sa.data(), static_cast<Index>(total), 256 + 2);
  return sa;
}

}  // namespace

bool create_reference_patch(const std::uint8_t* source, std::size_t source_size,
                            const std::uint8_t* target, std::size_t target_size,
                            std::string_view metadata, std::vector<std::uint8_t>& patch) {
  patch.clear();
  if (source_size > kMaxReferenceSize || target_size > kMaxReferenceSize - source_size) {
    return false;
  }
  const std::size_t m = source_size;
  const std::size_t n = target_size;
  // For each target position, the suffixes nearest before and after its own in sorted
  // order among those that start earlier in the text: one of the two has its longest
  // match among them (Crochemore and Ilie's longest previous factors).
  std::vector<Index> before(n, -1);
  std::vector<Index> after(n, -1);
  {
    const std::vector<Index> sa = sorted_suffixes(source, m, target, n);
    const auto first_target = static_cast<Index>(m + 1);
    const auto sentinel = static_cast<Index>(m + n + 1);
    std::vector<Index> earlier;  // rising text positions
    for (const Index p : sa) {
      while (!earlier.empty() && earlier.back() > p) {
        const Index q = earlier.back();
        earlier.pop_back();
        if (q >= first_target && q < sentinel)
          after[static_cast<std::size_t>(q - first_target)] = p;
      }
      if (p >= first_target && p < sentinel && !earlier.empty()) {
        before[static_cast<std::size_t>(p - first_target)] = earlier.back();
      }
      earlier.push_back(p);
    }
  }

  PatchWriter writer(source, m, target, n, metadata);
  while (writer.position() < n) {
    const std::size_t i = writer.position();
    Match best;
    if (i < m) {
      const std::size_t run = match_length(source + i, target + i, std::min(m, n) - i);
      if (run > 0) best = {ActionKind::kSourceRead, i, run, writer.source_read_cost(run)};
    }
    for (const Index c : {before[i], after[i]}) {
      if (c < 0 || static_cast<std::size_t>(c) == m) continue;  // none, or the separator
      Match match;
      const auto at = static_cast<std::size_t>(c);
      if (at < m) {
        if (at == i) continue;  // the source read
        match.kind = ActionKind::kSourceCopy;
        match.from = at;
        match.length = match_length(source + at, target + i, std::min(m - at, n - i));
        match.cost = writer.source_copy_cost(at, match.length);
      } else {
        match.kind = ActionKind::kTargetCopy;
        match.from = at - m - 1;
        match.length = match_length(target + match.from, target + i, n - i);
        match.cost = writer.target_copy_cost(match.from, match.length);
      }
      if (match.beats(best)) best = match;
    }
    if (!writer.worth(best.length, best.cost)) {
      writer.literals(1);
    } else if (best.kind == ActionKind::kSourceRead) {
      writer.source_read(best.length);
    } else if (best.kind == ActionKind::kSourceCopy) {
      writer.source_copy(best.from, best.length);
    } else {
      writer.target_copy(best.from, best.length);
    }
  }
  patch = writer.finish();
  return true;
}

}  // namespace bps
