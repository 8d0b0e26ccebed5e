#ifndef TOOLKIT_COMPLETION_H
#define TOOLKIT_COMPLETION_H

#include <string>

namespace CLI {
class App;
}

namespace talvenrode::toolkit {

/// A bash completion script for the command `app` describes: its subcommands, the options
/// of each, and for each value what it names (a directory for DIR, nothing to complete for
/// N, a subcommand for SUBCOMMAND, otherwise a file).
std::string bash_completion(const CLI::App& app);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_COMPLETION_H
