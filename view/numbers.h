#ifndef VIEW_NUMBERS_H
#define VIEW_NUMBERS_H

#include <cstdint>
#include <string>

namespace talvenrode {

/// `number` in decimal with a comma between groups of three digits, as every number in
/// the toolkit's English is written, in its messages and in the text its maps show: 1,536.
inline std::string grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

/// A signed `number`, grouped, with a minus sign before it when it is negative: as an
/// image's size field is read (signed), and d88info shows it: -416,688.
inline std::string grouped_signed(std::int64_t number) {
  // The magnitude in unsigned arithmetic, which holds that of the most negative number too.
  const std::uint64_t magnitude =
      number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  return (number < 0 ? "-" : "") + grouped(magnitude);
}

/// `number`, grouped, and the word for one or for many: "1 file", "1,024 bytes".
inline std::string counted(std::uint64_t number, const char* one, const char* many) {
  return grouped(number) + " " + (number == 1 ? one : many);
}

}  // namespace talvenrode

#endif  // VIEW_NUMBERS_H
