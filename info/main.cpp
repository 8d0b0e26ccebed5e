#include <iostream>

#include "info/d88_info.h"

int main(int argc, char** argv) { return d88info::run_d88info(argc, argv, std::cout, std::cerr); }
