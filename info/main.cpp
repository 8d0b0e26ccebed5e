#include <iostream>

#include "cli/arguments.h"
#include "info/d88_info.h"

int main(int argc, char** argv) {
  const cli::Arguments args(argc, argv);
  return d88info::run_d88info(args.count(), args.values(), std::cout, std::cerr);
}
