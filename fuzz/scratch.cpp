/*
 * Gives a fuzz process one directory that is reused from input to input, so a run only has to
 * rewrite the input file and empty the work directory. The first call of get() makes the
 * directories, and a failure in making, filling or emptying them goes to require. The destructor
 * removes the whole tree and ignores errors.
 */
#include "fuzz/scratch.h"

#include <stdlib.h>

#include <cstdio>
#include <system_error>

#include "fuzz/fuzz_target.h"

namespace fuzz {

namespace fs = std::filesystem;

Scratch& Scratch::get() {
  static Scratch scratch;
  return scratch;
}

Scratch::Scratch() {
  // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern holds the real
  // name only after the call.
  std::string pattern = (fs::temp_directory_path() / "talvenrode-fuzz-XXXXXX").string();
  require(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch directory", pattern);
  root_ = pattern;
  input_path_ = (root_ / "input.d88").string();
  work_ = root_ / "work";
  std::error_code error;
  require(fs::create_directory(work_, error), "cannot make the work directory", error.message());
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void Scratch::write_input(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(input_path_.c_str(), "wb");
  require(file != nullptr, "cannot create the input file", input_path_);
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  require(std::fclose(file) == 0 && written, "cannot write the input file", input_path_);
}

void Scratch::clear_work() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_, error)) {
    fs::remove_all(entry.path(), error);
    require(!error, "cannot empty the work directory", entry.path().string());
  }
  require(!error, "cannot list the work directory", error.message());
}

}  // namespace fuzz
