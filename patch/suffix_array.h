#ifndef PATCH_SUFFIX_ARRAY_H
#define PATCH_SUFFIX_ARRAY_H

// Suffix arrays by induced sorting (SA-IS), in time and memory linear in the text. Only
// the reference encoder, the benchmark's yardstick, uses them.

#include <cstdint>

namespace bps {

/// Writes into sa[0..n) the starts of the suffixes of text[0..n) in sorted order. Every
/// value of the text lies in [0, alphabet), and the last one is 0, the only 0; n >= 1.
void suffix_array(const std::int32_t* text, std::int32_t* sa, std::int32_t n,
                  std::int32_t alphabet);

}  // namespace bps

#endif  // PATCH_SUFFIX_ARRAY_H
