// Induced sorting after Nong, Zhang and Chan, "Two Efficient Algorithms for Linear Time
// Suffix Array Construction" (2011). A suffix is S-type when it is smaller than the one
// after it, L-type when larger; an LMS position is an S-type one after an L-type one.
// Sorting the LMS substrings by induction, naming them and sorting the string of names
// (recursively while names repeat) gives the order of the LMS suffixes, from which a
// second induction gives every suffix's.

#include "patch/suffix_array.h"

#include <algorithm>
#include <vector>

namespace bps {
namespace {

using Index = std::int32_t;

/// Where each character's bucket of sa starts, or ends (one past its last slot).
void bucket_bounds(const Index* text, Index n, std::vector<Index>& bucket, bool ends) {
  std::fill(bucket.begin(), bucket.end(), 0);
  for (Index i = 0; i < n; ++i) ++bucket[static_cast<std::size_t>(text[i])];
  Index sum = 0;
  for (Index& count : bucket) {
    sum += count;
    count = ends ? sum : sum - count;
  }
}

/// From the LMS suffixes in sa, places the L-type suffixes left to right, then the
/// S-type ones right to left.
void induce(const Index* text, Index* sa, Index n, const std::vector<bool>& s_type,
            std::vector<Index>& bucket) {
  bucket_bounds(text, n, bucket, false);
  for (Index r = 0; r < n; ++r) {
    const Index j = sa[r] - 1;
    if (sa[r] > 0 && !s_type[static_cast<std::size_t>(j)]) {
      sa[bucket[static_cast<std::size_t>(text[j])]++] = j;
    }
  }
  bucket_bounds(text, n, bucket, true);
  for (Index r = n; r-- > 0;) {
    const Index j = sa[r] - 1;
    if (sa[r] > 0 && s_type[static_cast<std::size_t>(j)]) {
      sa[--bucket[static_cast<std::size_t>(text[j])]] = j;
    }
  }
}

void sort_suffixes(const Index* text, Index* sa, Index n, Index alphabet) {
  if (n == 1) {
    sa[0] = 0;
    return;
  }
  std::vector<bool> s_type(static_cast<std::size_t>(n));
  s_type[static_cast<std::size_t>(n - 1)] = true;
  for (Index i = n - 1; i-- > 0;) {
    s_type[static_cast<std::size_t>(i)] =
        text[i] < text[i + 1] ||
        (text[i] == text[i + 1] && s_type[static_cast<std::size_t>(i + 1)]);
  }
  const auto lms = [&s_type](Index i) {
    return i > 0 && s_type[static_cast<std::size_t>(i)] && !s_type[static_cast<std::size_t>(i - 1)];
  };
  std::vector<Index> bucket(static_cast<std::size_t>(alphabet));

  // The LMS substrings in order: each at the end of its bucket, then induced.
  std::fill(sa, sa + n, -1);
  bucket_bounds(text, n, bucket, true);
  for (Index i = 1; i < n; ++i) {
    if (lms(i)) sa[--bucket[static_cast<std::size_t>(text[i])]] = i;
  }
  induce(text, sa, n, s_type, bucket);

  // Their names, equal substrings alike, kept at n1 + position / 2: LMS positions are at
  // least two apart and at most n / 2 of them.
  Index n1 = 0;
  for (Index r = 0; r < n; ++r) {
    if (lms(sa[r])) sa[n1++] = sa[r];
  }
  std::fill(sa + n1, sa + n, -1);
  Index names = 0;
  Index previous = -1;
  for (Index r = 0; r < n1; ++r) {
    const Index position = sa[r];
    bool differs = previous < 0;
    for (Index d = 0; !differs; ++d) {
      if (text[position + d] != text[previous + d] ||
          s_type[static_cast<std::size_t>(position + d)] !=
              s_type[static_cast<std::size_t>(previous + d)]) {
        differs = true;
      } else if (d > 0 && (lms(position + d) || lms(previous + d))) {
        break;
      }
    }
    if (differs) {
      ++names;
      previous = position;
    }
    sa[n1 + position / 2] = names - 1;
  }
  // The string of names in text order, at the end of sa; its last is the sentinel's, 0.
  for (Index r = n, j = n; r-- > n1;) {
    if (sa[r] >= 0) sa[--j] = sa[r];
  }
  Index* reduced = sa + n - n1;

  // The order of the LMS suffixes is that of the suffixes of the string of names.
  if (names < n1) {
    sort_suffixes(reduced, sa, n1, names);
  } else {
    for (Index i = 0; i < n1; ++i) sa[reduced[i]] = i;
  }
  for (Index i = 1, j = 0; i < n; ++i) {
    if (lms(i)) reduced[j++] = i;
  }
  for (Index r = 0; r < n1; ++r) sa[r] = reduced[sa[r]];

  // Every suffix, induced from the LMS suffixes in order, each at the end of its bucket.
  std::fill(sa + n1, sa + n, -1);
  bucket_bounds(text, n, bucket, true);
  for (Index r = n1; r-- > 0;) {
    const Index j = sa[r];
    sa[r] = -1;
    sa[--bucket[static_cast<std::size_t>(text[j])]] = j;
  }
  induce(text, sa, n, s_type, bucket);
}

}  // namespace

void suffix_array(const std::int32_t* text, std::int32_t* sa, std::int32_t n,
                  std::int32_t alphabet) {
  sort_suffixes(text, sa, n, alphabet);
}

}  // namespace bps
