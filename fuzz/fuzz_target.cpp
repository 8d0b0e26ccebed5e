/*
 * Ends the process when a check fails, after reporting it.
 */
#include "fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void require(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  // Detail "abc" gains a newline; "abc\n" or an empty one gains none.
  std::fprintf(stderr, "fuzz check failed: %s\n%s%s", what, detail.c_str(),
               detail.empty() || detail.back() == '\n' ? "" : "\n");
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
