#ifndef PATCH_BPS_NUMBER_H
#define PATCH_BPS_NUMBER_H

// The numbers of a BPS patch: little-endian groups of 7 bits, the top bit marking the
// last byte, with one taken off each group but the last, so that no number has two
// encodings. 0..127 take one byte (0x80..0xFF), 128 is 00 80, and 2^64-1 takes ten.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bps {

inline constexpr int kMaxNumberSize = 10;

/// Appends `value` to `out`.
void write_number(std::uint64_t value, std::vector<std::uint8_t>& out);

/// How many bytes write_number takes for `value`: 1..kMaxNumberSize.
int number_size(std::uint64_t value);

enum class NumberRead {
  kOk,
  kPastEnd,   // the number's bytes run past the end
  kOverflow,  // the number is larger than 64 bits hold
};

/// Reads the number at data[at], which must end before data[end], and moves `at` past it.
/// Leaves `at` and `value` as they were unless the answer is kOk.
NumberRead read_number(const std::uint8_t* data, std::size_t end, std::size_t& at,
                       std::uint64_t& value);

}  // namespace bps

#endif  // PATCH_BPS_NUMBER_H
