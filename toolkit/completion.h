#ifndef TOOLKIT_COMPLETION_H
#define TOOLKIT_COMPLETION_H

#include <string>

namespace talvenrode::toolkit {

struct CommandLine;

/// A bash completion script for the command `command_line` describes: its subcommands,
/// the options of each, and for each value what it names (one of the words of an option
/// with choices, a directory for DIR, nothing to complete for N, a subcommand for
/// SUBCOMMAND, otherwise a file).
std::string bash_completion(const CommandLine& command_line);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_COMPLETION_H
