/*
 * Builds short phrases for messages from error numbers, image names and disk checks.
 */
#include "wording/words.h"

#include <cstring>

#include "d88/names.h"

namespace talvenrode::wording {

// Copied into a string because a later strerror call may overwrite its buffer.
std::string reason(int error) { return std::strerror(error); }

std::string image_label(int index, const char* name) {
  return "image " + std::to_string(index) + " " + d88::quoted_name(name);
}

// Any value but kLabelDiffers gets the catalogue phrase.
const char* not_a_game_disk_because(DiskCheck check) {
  return check == DiskCheck::kLabelDiffers ? "the label differs"
                                           : "the catalogue track cannot be read in full";
}

}  // namespace talvenrode::wording
