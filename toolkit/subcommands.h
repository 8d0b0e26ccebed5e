#ifndef TOOLKIT_SUBCOMMANDS_H
#define TOOLKIT_SUBCOMMANDS_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace talvenrode::toolkit {

using cli::kExitError;
using cli::kExitIncomplete;
using cli::kExitOk;
using cli::kExitUsage;

/// What a subcommand may need to know of where its standard output goes.
struct Console {
  bool out_is_terminal = false;
  /// The user asked for no colour (NO_COLOR), or the terminal cannot show it.
  bool no_color = false;
};

/// An option whose value is one of a few words.
struct Choices {
  const CLI::Option* option = nullptr;
  std::vector<std::string> words;
};

/// A subcommand as its registration added it to the command line.
struct Subcommand {
  CLI::App* command = nullptr;
  /// Runs the subcommand with what the parse bound to its options; returns the exit status.
  std::function<int(std::ostream& out, std::ostream& err, const Console& console)> run;
  /// Its options whose values are words, which the shell completion offers.
  std::vector<Choices> choices = {};
};

/// Adds one subcommand, with its options and help texts, to the app. Each lives in a
/// source file of its own; toolkit.cpp lists them.
using Registration = Subcommand (*)(CLI::App& app);

Subcommand add_list(CLI::App& app);
Subcommand add_extract(CLI::App& app);
Subcommand add_insert(CLI::App& app);
Subcommand add_map(CLI::App& app);
Subcommand add_diff(CLI::App& app);
Subcommand add_patch(CLI::App& app);
/// patch create, a subcommand of `patch`.
Subcommand add_patch_create(CLI::App& patch);
Subcommand add_verify(CLI::App& app);
Subcommand add_dat(CLI::App& app);
Subcommand add_text(CLI::App& app);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_SUBCOMMANDS_H
