/*
 * Runs the extraction on the standard streams; its result is the exit status.
 */
#include <iostream>

#include "cli/arguments.h"
#include "extract/extraction.h"

int main(int argc, char** argv) {
  const cli::Arguments args(argc, argv);
  return talvenrode::run_extraction(args.count(), args.values(), std::cout, std::cerr);
}
