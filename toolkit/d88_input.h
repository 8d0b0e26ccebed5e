#ifndef TOOLKIT_D88_INPUT_H
#define TOOLKIT_D88_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "disk/catalogue.h"

namespace d88 {
class D88File;
}

namespace talvenrode::toolkit {

class Messages;

/// Opens the D88 file `name` (UTF-8, as the command line gives it) into `disk` for a
/// subcommand to read. Refuses, with an error, a file that cannot be opened or read and
/// one that is plainly not a D88 file: a directory, a file shorter than one image header,
/// or one whose first image records a size below that. Reads past the quirks of real
/// files, warning of a last image cut short and of images past the 64th, which are not
/// read; trailing bytes after the last image pass unremarked.
bool open_d88_input(const std::string& name, d88::D88File& disk, Messages& messages);

/// Reads the D88 file `name` whole into `bytes` and opens `disk` on them, refusing and
/// warning as open_d88_input does, for a subcommand that needs every byte of it.
bool read_d88_input(const std::string& name, std::vector<std::uint8_t>& bytes, d88::D88File& disk,
                    Messages& messages);

/// `index` and the name of the current image of `disk` as messages name an image:
/// `image 1 "UTILITY DISK"`, with the name escaped as d88info escapes it.
std::string image_label(int index, const char* name);

/// Why an image is not a disk of the game, as messages and the table say it.
const char* not_a_game_disk_because(DiskCheck check);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_D88_INPUT_H
