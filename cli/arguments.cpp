/*
 * Stores the strings first, then pointers into them, so strings_ must not change afterwards.
 */
#include "cli/arguments.h"

#include "cli/console.h"

namespace cli {

Arguments::Arguments(int argc, char** argv) : strings_(command_line(argc, argv)) {
  for (const std::string& s : strings_) pointers_.push_back(s.c_str());
  pointers_.push_back(nullptr);
}

}  // namespace cli
