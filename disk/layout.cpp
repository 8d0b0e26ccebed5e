/*
 * Builds the names and paths of extracted files and recognises them again, by form alone, without
 * touching a file system. The slot is the last three characters of a name, so the parsers work
 * from its end, while the disk number before them may have any number of digits.
 */
#include "disk/layout.h"

#include <cctype>
#include <cstdio>

namespace talvenrode {
namespace {

// isdigit is undefined for negative values, which a plain char above 0x7F may be; hence the cast.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

/// The value of the three uppercase hexadecimal digits that end `name`, or -1.
int slot_digits(const std::string& name) {
  if (name.size() < 3) return -1;
  int slot = 0;
  for (std::size_t i = name.size() - 3; i < name.size(); ++i) {
    const char c = name[i];
    if (!is_digit(c) && (c < 'A' || c > 'F')) return -1;
    // "01A" goes 0, 1, then 1 * 16 + 10 = 26.
    slot = slot * 16 + (is_digit(c) ? c - '0' : c - 'A' + 10);
  }
  return slot;
}

}  // namespace

// Both are made for every file a command reads or writes, so they are put together by
// hand rather than formatted.

std::string output_name(int disk_number, int slot) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "FILE" + std::to_string(disk_number - 1);
  const auto value = static_cast<unsigned>(slot);  // below kSlotCount: three digits
  // Takes the highest digit first: slot 26 gives 0, 1, A.
  for (int shift = 8; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 0xF];
  return name;
}

std::string image_directory_name(int index) {
  // Only 0 to 999 fit the three digits put together below; 1000 comes out here as "1000".
  if (index < 0 || index > 999) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", index);
    return name;
  }
  return {static_cast<char>('0' + index / 100), static_cast<char>('0' + index / 10 % 10),
          static_cast<char>('0' + index % 10)};
}

std::string output_path(Layout layout, int index, int disk_number, int slot) {
  const std::string name = output_name(disk_number, slot);
  return layout == Layout::kFlat ? name : image_directory_name(index) + "/" + name;
}

bool is_output_name(const std::string& name) {
  if (name.compare(0, 4, "FILE") != 0) return false;
  std::size_t at = 4;
  if (at < name.size() && name[at] == '-') ++at;  // disk number 0
  // What lies between the prefix and the last three characters is the disk number less one:
  // "FILE1201A" has 9 - 4 - 3 = 2 such digits. The size test keeps the unsigned subtraction from
  // wrapping on short names.
  const std::size_t digits = name.size() > at + 3 ? name.size() - at - 3 : 0;
  if (digits == 0) return false;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (!is_digit(name[i])) return false;
  }
  for (std::size_t i = at + digits; i < name.size(); ++i) {
    const char c = name[i];
    if (!is_digit(c) && (c < 'A' || c > 'F')) return false;
  }
  return true;
}

int slot_of_output_name(const std::string& name, int disk_number) {
  const std::string first = output_name(disk_number, 0);
  const std::size_t digits = first.size() - 3;
  // Equal length matters as well as the prefix: for disk 2 the prefix is "FILE1", which
  // "FILE1101A" of disk 12 also starts with.
  if (name.size() != first.size() || name.compare(0, digits, first, 0, digits) != 0) return -1;
  return slot_digits(name);
}

int slot_of_output_name(const std::string& name) {
  return is_output_name(name) ? slot_digits(name) : -1;
}

bool is_image_directory_name(const std::string& name) {
  return name.size() == 3 && is_digit(name[0]) && is_digit(name[1]) && is_digit(name[2]);
}

bool is_output_path(const std::string& path, Layout layout) {
  if (layout == Layout::kFlat) return is_output_name(path);
  // The size test must come first, as it keeps path[3] and both substr calls within the string.
  return path.size() > 4 && path[3] == '/' && is_image_directory_name(path.substr(0, 3)) &&
         is_output_name(path.substr(4));
}

}  // namespace talvenrode
