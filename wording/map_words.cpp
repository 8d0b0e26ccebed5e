/*
 * Turns whichever problem the map command met into one message, leaving input and write problems
 * to their own wording functions and phrasing the remaining two cases here.
 */
#include "wording/map_words.h"

#include <type_traits>

#include "wording/input_words.h"
#include "wording/output_words.h"
#include "wording/words.h"

namespace talvenrode::wording {

std::string map_problem_words(const commands::MapProblem& problem) {
  return std::visit(
      [](const auto& met) -> std::string {
        using Met = std::decay_t<decltype(met)>;
        if constexpr (std::is_same_v<Met, commands::InputProblem>) {
          return input_words(met);
        } else if constexpr (std::is_same_v<Met, commands::WriteProblem>) {
          return write_words(met);
        } else if constexpr (std::is_same_v<Met, commands::NotMapped>) {
          return met.shown + ": " + image_label(met.image, met.name.c_str()) +
                 " is not a disk of the game (" + not_a_game_disk_because(met.check) +
                 "); it has no map";
        } else {
          // The last alternative is reached by elimination, so this check stops the build if
          // MapProblem gains a type without a branch, which would otherwise be given the standard
          // input message.
          static_assert(std::is_same_v<Met, commands::StandardInputTwice>);
          return "standard input cannot be both the D88 file and the one it is compared with";
        }
      },
      problem);
}

}  // namespace talvenrode::wording
