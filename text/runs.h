#ifndef TEXT_RUNS_H
#define TEXT_RUNS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/codec.h"

namespace talvenrode::text {

/// A run of text in a file's bytes: `length` bytes from `offset`, every piece of them text,
/// the first a character; then `end` bytes of its end mark (0: none follows it).
struct Run {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t end = 0;
  std::size_t budget() const { return length + end; }
};

/// The runs of `size` bytes at `bytes` that `codec` takes for text (Codec::is_text with
/// `min`), in offset order: each as long as its pieces go, from a character after a byte
/// that is no text (or the start) to the first byte that is none.
std::vector<Run> find_runs(const Codec& codec, const std::uint8_t* bytes, std::size_t size,
                           int min);

}  // namespace talvenrode::text

#endif  // TEXT_RUNS_H
