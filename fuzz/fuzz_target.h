#ifndef FUZZ_FUZZ_TARGET_H
#define FUZZ_FUZZ_TARGET_H

// What every fuzz target here is: one entry point that libFuzzer calls with each input
// (and the corpus replayer calls with each file), and one way to report a broken promise.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

/// Aborts with `what` and `detail` on standard error unless `ok`. An abort is a finding to
/// libFuzzer, which then saves the input, and a failure to the replaying test.
void require(bool ok, const char* what, const std::string& detail = {});

}  // namespace fuzz

#endif  // FUZZ_FUZZ_TARGET_H
