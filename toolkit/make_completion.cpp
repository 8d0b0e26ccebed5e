// Writes the bash completion script of talvenrode to the file named, at build time, from
// the command line the command itself parses.

#include <fstream>
#include <iostream>

#include "toolkit/completion.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: talvenrode-make-completion <file>\n";
    return 2;
  }
  const talvenrode::toolkit::CommandLine command_line;
  std::ofstream file(argv[1], std::ios::binary);
  file << talvenrode::toolkit::bash_completion(command_line);
  file.close();
  if (!file) {
    std::cerr << "talvenrode-make-completion: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
