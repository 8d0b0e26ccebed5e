#ifndef TOOLKIT_TOOLKIT_H
#define TOOLKIT_TOOLKIT_H

#include <memory>
#include <ostream>
#include <vector>

#include "toolkit/subcommands.h"

namespace CLI {
class App;
}

namespace talvenrode {

/// The whole `talvenrode` command: `talvenrode <subcommand> ...` with argv in UTF-8.
/// Runs the subcommand named, writing what it prints on `out` and its messages on `err`,
/// and returns the exit status. `console` says whether `out` reaches a terminal, and
/// whether colour is unwanted there.
int run_toolkit(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const toolkit::Console& console = {});

namespace toolkit {

/// The talvenrode command line: its options, help texts, and every subcommand of the
/// table, which help, the usage lines and the shell completion all read.
struct CommandLine {
  CommandLine();
  ~CommandLine();
  std::unique_ptr<CLI::App> app;
  std::vector<Subcommand> subcommands;
};

}  // namespace toolkit
}  // namespace talvenrode

#endif  // TOOLKIT_TOOLKIT_H
