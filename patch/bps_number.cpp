#include "patch/bps_number.h"

#include <limits>

namespace bps {

void write_number(std::uint64_t value, std::vector<std::uint8_t>& out) {
  for (;;) {
    const auto group = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<std::uint8_t>(0x80 | group));
      return;
    }
    out.push_back(group);
    --value;
  }
}

int number_size(std::uint64_t value) {
  int size = 1;
  while ((value >>= 7) != 0) {
    --value;
    ++size;
  }
  return size;
}

NumberRead read_number(const std::uint8_t* data, std::size_t end, std::size_t& at,
                       std::uint64_t& value) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t sum = 0;
  std::uint64_t shift = 1;  // 2^(7k) for the k-th byte; the reading stops before it overflows
  for (std::size_t i = at; i < end; ++i) {
    const std::uint64_t group = data[i] & 0x7F;
    if (group != 0 && group > (kMax - sum) / shift) return NumberRead::kOverflow;
    sum += group * shift;
    if (data[i] & 0x80) {
      at = i + 1;
      value = sum;
      return NumberRead::kOk;
    }
    // Every further byte adds at least the next shift: 2^70 after the tenth byte.
    if (shift > (kMax >> 7) || (shift << 7) > kMax - sum) return NumberRead::kOverflow;
    shift <<= 7;
    sum += shift;
  }
  return NumberRead::kPastEnd;
}

}  // namespace bps
