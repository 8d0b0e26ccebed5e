#ifndef DISK_LAYOUT_H
#define DISK_LAYOUT_H

#include <string>

namespace talvenrode {

/// Where the files of the images go below an output root, and lie when edited.
enum class Layout {
  kImageDirectories,  // one directory per image, "000", "001", ...
  kFlat,              // all files straight into the root
};

/// "FILE" + (disk number - 1) in decimal + the slot as three uppercase hex digits.
std::string output_name(int disk_number, int slot);

/// The output directory of image `index` (counted from 0): three decimal digits, "000".
std::string image_directory_name(int index);

/// Where the file of `slot` on image `index`, disk number `disk_number`, lies below the
/// output root: "000/FILE001A", or "FILE001A" in the flat layout. Parts are joined by "/".
std::string output_path(Layout layout, int index, int disk_number, int slot);

/// Whether `name` has the form of a name output_name gives: "FILE", the disk number less
/// one in decimal, then the slot as three uppercase hexadecimal digits.
bool is_output_name(const std::string& name);

/// The slot `name` names as output_name(disk_number, slot) would, for any three
/// uppercase hexadecimal digits, also those of no slot a catalogue has (0x200..0xFFF);
/// -1 when it is no such name.
int slot_of_output_name(const std::string& name, int disk_number);

/// The slot an output name of any disk names (its last three digits), or -1 when `name`
/// has not the form is_output_name checks.
int slot_of_output_name(const std::string& name);

/// Whether `name` has the form of a name image_directory_name gives: three digits.
bool is_image_directory_name(const std::string& name);

/// Whether `path` has the form of a path output_path gives in `layout`.
bool is_output_path(const std::string& path, Layout layout);

}  // namespace talvenrode

#endif  // DISK_LAYOUT_H
