#include <iostream>

#include "cli/arguments.h"
#include "cli/console.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  cli::keep_standard_streams_open();
  const cli::Arguments args(argc, argv);
  return talvenrode::run_toolkit(args.count(), args.values(), std::cout, std::cerr);
}
