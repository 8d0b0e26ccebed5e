#ifndef BENCH_RUNNER_H
#define BENCH_RUNNER_H

// What every case of the benchmark shares: the programs it runs, the directory it works
// in, and the ways it times runs and prints figures beside their targets.

#include <filesystem>
#include <string>
#include <vector>

#include "bench/measured_run.h"

namespace bench {

struct Options {
  std::string extractor;        // talvenrode-extract
  std::string baseline;         // the extraction baseline
  std::string toolkit;          // talvenrode
  std::string info;             // d88info
  std::string insert_baseline;  // the insert baseline
  std::filesystem::path work;
  int runs = 11;
};

inline constexpr int kMinRuns = 7;
inline constexpr double kMiB = 1024.0 * 1024.0;

inline const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void fresh_directory(const std::filesystem::path& directory);
/// A fresh directory, with nothing left for the kernel to write back: otherwise a run
/// pays for writing out the files of the runs before it.
void fresh_settled_directory(const std::filesystem::path& directory);
bool file_is_empty(const std::filesystem::path& path);

double median(std::vector<double> values);

/// The times of one program's runs.
struct Timings {
  std::vector<double> wall, user, system;

  void add(const RunCost& cost);
  void print(const char* name) const;
  double median_wall() const { return median(wall); }
};

/// What extracting a real 64-disk file costs per byte of input, from the small-files
/// case: the yardstick of every crafted input's cost.
struct RealCost {
  double seconds = 0;
  double bytes = 0;
  double per_byte() const { return bytes > 0 ? seconds / bytes : 0; }
};

/// Prints the machine the figures come from.
void print_machine(const Options& options);

/// Runs `argv` in `directory`, its output streams into `name`.out and `name`.err in
/// `scratch`; says why on standard error and returns false unless it exited with one of
/// `statuses` and, when `quiet`, wrote nothing on standard error.
bool run_ok(const std::vector<std::string>& argv, const std::filesystem::path& directory,
            const std::filesystem::path& scratch, const std::string& name, RunCost& cost,
            const std::vector<int>& statuses = {0}, bool quiet = true, bool watch_memory = false);

/// Runs talvenrode (`options.toolkit`) with `args` in `directory`, as run_ok does, its
/// streams kept in `directory`; true when it exits 0 and says nothing on standard error.
bool run_toolkit(const Options& options, const std::vector<std::string>& args,
                 const std::filesystem::path& directory, const std::string& name, RunCost& cost,
                 bool watch_memory = false);

/// Whether talvenrode extracts the D88 file `d88` into the files below `expected`, byte
/// for byte; `what` names them in the message when they differ. Extracts below
/// `directory`, and removes what it extracted.
bool extracts_as(const Options& options, const std::filesystem::path& d88,
                 const std::filesystem::path& expected, const std::filesystem::path& directory,
                 const char* what);

}  // namespace bench

#endif  // BENCH_RUNNER_H
