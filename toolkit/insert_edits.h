#ifndef TOOLKIT_INSERT_EDITS_H
#define TOOLKIT_INSERT_EDITS_H

// The words of what a plan refuses and changes, as the subcommands that put edited files
// back say them; the edit options are edit_options.h's, the planning commands/insert.h's.

#include "toolkit/edit_options.h"
#include "wording/insert_words.h"

namespace talvenrode::toolkit {

using wording::change_words;
using wording::refusal_words;

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_INSERT_EDITS_H
