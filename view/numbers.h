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

/// `value` in lower-case hexadecimal, `digits` wide or wider, with leading zeros: "0a".
inline std::string hex(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (; value != 0 || static_cast<int>(text.size()) < digits; value >>= 4) {
    text.insert(text.begin(), kDigits[value & 0xF]);
  }
  return text;
}

/// A CRC-32 or other 32-bit value as eight hexadecimal digits: "1a2b3c4d".
inline std::string hex32(std::uint32_t value) { return hex(value, 8); }

/// The low byte of `value` as a header's byte is shown: "0x0a".
inline std::string byte_hex(int value) {
  return "0x" + hex(static_cast<unsigned>(value) & 0xFFu, 2);
}

/// Each byte of `bytes` as two hexadecimal digits, one after another: "54414c".
inline std::string hex_bytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) text += hex(static_cast<unsigned char>(c), 2);
  return text;
}

}  // namespace talvenrode

#endif  // VIEW_NUMBERS_H
