/*
 * Runs the d88info command on the process's arguments and standard streams, after preparing
 * streams and signals.
 */
#include <iostream>

#include "cli/arguments.h"
#include "cli/console.h"
#include "info/d88_info.h"

int main(int argc, char** argv) {
  cli::keep_standard_streams_open();
  cli::ignore_file_size_signal();
  const cli::Arguments args(argc, argv);
  return d88info::run_d88info(args.count(), args.values(), std::cout, std::cerr);
}
