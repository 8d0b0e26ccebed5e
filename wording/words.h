#ifndef WORDING_WORDS_H
#define WORDING_WORDS_H

// Words that every command's messages use.

#include <string>

#include "disk/catalogue.h"

namespace talvenrode::wording {

/// The text of an errno value, as strerror gives it.
std::string reason(int error);

/// `index` and the name of an image as messages name an image: `image 1 "UTILITY DISK"`,
/// with the name escaped as d88info escapes it.
std::string image_label(int index, const char* name);

/// Why an image is not a disk of the game, as messages and the table say it.
const char* not_a_game_disk_because(DiskCheck check);

}  // namespace talvenrode::wording

#endif  // WORDING_WORDS_H
