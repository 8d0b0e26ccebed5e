#ifndef WORDING_LIST_WORDS_H
#define WORDING_LIST_WORDS_H

#include <string>
#include <vector>

#include "commands/listing.h"

namespace talvenrode::wording {

/// list's table: a paragraph for each image, with a row for each file of a disk of the game.
std::string list_table(const std::vector<commands::ImageListing>& images);

/// list's JSON document, naming the file as `argument` and ending with `warnings`' texts.
std::string list_json(const std::string& argument,
                      const std::vector<commands::ImageListing>& images,
                      const std::vector<std::string>& warnings);

/// The word for a slot's file state: "intact", "partial", "unreadable".
const char* state_name(FileState state);

}  // namespace talvenrode::wording

#endif  // WORDING_LIST_WORDS_H
