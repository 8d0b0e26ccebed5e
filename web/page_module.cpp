// The page's way into the talvenrode command: the command itself, built to WebAssembly
// and run in-process on files that the page's Worker puts into emscripten's file system
// in memory. So the page shows what the command line shows, in its words, and writes
// what it writes, byte for byte. It exports three C functions to the Worker:
//   talvenrode_page_run(argc, argv): runs `talvenrode argv[1] ...`, returns the exit status;
//   talvenrode_page_output(which), talvenrode_page_output_size(which): what the run wrote
//   on standard output (0) and on standard error (1), valid until the next run.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "toolkit/toolkit.h"

namespace {

std::string outputs[2];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int talvenrode_page_run(int argc, const char* const* argv) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = talvenrode::run_toolkit(argc, argv, out, err);
  outputs[0] = out.str();
  outputs[1] = err.str();
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* talvenrode_page_output(int which) {
  return outputs[which != 0 ? 1 : 0].data();
}

EMSCRIPTEN_KEEPALIVE std::size_t talvenrode_page_output_size(int which) {
  return outputs[which != 0 ? 1 : 0].size();
}

}  // extern "C"
