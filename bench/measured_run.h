#ifndef BENCH_MEASURED_RUN_H
#define BENCH_MEASURED_RUN_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

/// What one run of a program cost.
struct RunCost {
  int status = -1;                             // exit status; -1 when it did not exit normally
  double seconds = 0;                          // wall time from just before the fork to its exit
  double user_seconds = 0;                     // CPU time in the program itself
  double system_seconds = 0;                   // CPU time in the kernel on its behalf
  std::optional<std::uint64_t> bytes_read;     // by every read call of the process
  std::optional<std::uint64_t> bytes_written;  // by every write call of the process
  std::optional<long> peak_rss_kib;            // only when watched, see run_measured
};

/// Runs `argv` (argv[0] is the program's path) in `directory`, with no standard input
/// and its standard output and error sent to `out` and `err`.
///
/// With `watch_memory` the child runs traced, to be stopped on its way out and its peak
/// resident memory read while it still has it. getrusage's ru_maxrss would not do: Linux
/// carries the high-water mark of the image before execve over, here this program's.
RunCost run_measured(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                     const std::filesystem::path& out, const std::filesystem::path& err,
                     bool watch_memory = false);

/// Path of `program` found on PATH, or empty.
std::string find_on_path(const std::string& program);

}  // namespace bench

#endif  // BENCH_MEASURED_RUN_H
