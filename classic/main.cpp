#include <cstdio>
#include <iostream>

#include "classic/extraction.h"
#include "cli/arguments.h"
#include "cli/console.h"

// std::cout writes through stdio's stdout: line by line to a terminal, in blocks to a
// file or pipe. std::cerr is tied to it, so pending lines go out before each complaint
// and a user reading both streams in one place sees them in the order they were made.
int main(int argc, char** argv) {
  cli::keep_standard_streams_open();
  cli::ignore_file_size_signal();
  const cli::Arguments args(argc, argv);
  return talvenrode::run_extraction(args.count(), args.values(), std::cout, std::cerr,
                                    cli::is_terminal(stdout));
}
