#ifndef TOOLKIT_D88_INPUT_H
#define TOOLKIT_D88_INPUT_H

#include <string>
#include <utility>

#include "commands/d88_input.h"
#include "wording/words.h"

namespace talvenrode::toolkit {

class Messages;

using commands::Reading;
using wording::image_label;
using wording::not_a_game_disk_because;

/// The D88 file a subcommand names on its command line, "-" for standard input, whose
/// opening says at once what it met.
class D88Input : public commands::D88Input {
 public:
  explicit D88Input(std::string argument)
      : commands::D88Input(commands::Source::named(std::move(argument))) {}

  bool open(Reading reading, Messages& messages);
};

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_D88_INPUT_H
