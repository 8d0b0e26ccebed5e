/*
 * Prepares the standard streams and signal handling, gathers what the terminal can show, and
 * returns run_toolkit's result as the exit status.
 */
#include <cstdio>
#include <iostream>

#include "cli/arguments.h"
#include "cli/console.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  cli::keep_standard_streams_open();
  cli::ignore_file_size_signal();
  const cli::Arguments args(argc, argv);
  talvenrode::toolkit::Console console;
  console.out_is_terminal = cli::is_terminal(stdout);
  // Redirected output alone does not set this, so map's --color always still works there.
  console.no_color =
      cli::no_color_requested() || (console.out_is_terminal && !cli::terminal_shows_colour(stdout));
  return talvenrode::run_toolkit(args.count(), args.values(), std::cout, std::cerr, console);
}
