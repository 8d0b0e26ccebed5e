#include <iostream>

#include "extract/extraction.h"

int main(int argc, char** argv) {
  return talvenrode::run_extraction(argc, argv, std::cout, std::cerr);
}
