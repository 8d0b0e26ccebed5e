#ifndef TOOLKIT_SUGGESTIONS_H
#define TOOLKIT_SUGGESTIONS_H

#include <string>
#include <vector>

#include "cli/console.h"

namespace CLI {
class App;
}

namespace talvenrode::toolkit {

/// The name in `names` nearest to `typed`, as a misspelling or a start of it: within two
/// edits (a letter added, dropped, changed, or two swapped) and fewer than `typed` has
/// letters, or the only name it begins; "" when none is near.
std::string nearest(const std::string& typed, const std::vector<std::string>& names);

/// What is wrong with a command line of `app` in the order that habits bring, and how it
/// would read right.
struct Arrangement {
  /// The arguments (argv without argv[0]) to parse; those given, or with the options
  /// that stood before the subcommand moved after it, where it takes them.
  std::vector<std::string> args;
  /// Empty, or why the command line cannot be taken, with the line that was likely meant:
  /// "the subcommand goes first; did you mean: talvenrode list sample.d88".
  std::string complaint;
  /// The command whose usage line goes with the complaint.
  const CLI::App* usage_of = nullptr;
};

/// Looks at what stands before the subcommand in `args`: a D88 file or other word, or
/// options of a subcommand. `app` is the talvenrode command, with its subcommands added.
Arrangement arrange(const CLI::App& app, const std::vector<std::string>& args);

using cli::shell_word;

/// The names of the options of `command` as a user types them: "-C", "--flat".
std::vector<std::string> option_names(const CLI::App& command);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_SUGGESTIONS_H
