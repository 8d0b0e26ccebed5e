// The classic extractor on a real-sized workload against the least work its output takes.

#include <cmath>
#include <cstdio>
#include <optional>

#include "bench/cases.h"
#include "bench/syscall_count.h"
#include "testing/tree.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Limits for the printed verdicts; missing one prints a different verdict but does not make the
// case fail. Only time_ratio lacks a default, so Targets{time_target} sets it and keeps the rest.
struct Targets {
  double time_ratio;
  double syscalls_per_file = 4;
  double read_ratio = 1.5;
  double rss_mib = 8;
  double rss_spread_mib = 1;
};

// One object measures one shape, once: run() fills the paths, facts and timings that the print
// methods and real() then read. It keeps references to the options and the shape, so both must
// outlive it.
class ExtractionCase {
 public:
  ExtractionCase(const Options& options, const DiskShape& shape, Targets targets)
      : options_(options), shape_(shape), targets_(targets) {}

  bool run();
  // Meaningful only after run() has returned true, since the timings and the file size are filled
  // there. Gives median seconds and the size in bytes.
  RealCost real() const {
    return {extract_times_.median_wall(), static_cast<double>(facts_.d88_size)};
  }

 private:
  bool extract(const fs::path& input, const fs::path& directory, RunCost& cost,
               bool watch_memory = false) {
    return run_ok({options_.extractor, input.string()}, directory, dir_, "extract", cost, {0}, true,
                  watch_memory);
  }
  /// Peak resident memory of the extractor on `input`, in MiB, or a negative number.
  double peak_memory_mib(const fs::path& input);
  bool alternate_runs();
  void print_syscalls();
  void print_reads_and_memory();

  const Options& options_;
  const DiskShape& shape_;
  const Targets targets_;
  fs::path dir_;
  WorkloadPaths paths_;
  WorkloadFacts facts_;
  Timings extract_times_;
  Timings baseline_times_;
  // Stays empty while no extractor run has reported a count.
  std::optional<std::uint64_t> bytes_read_;
};

// Times both programs options_.runs times each and stops at the first failed run. Directories are
// prepared outside run_ok, so that work is not part of the measured cost.
bool ExtractionCase::alternate_runs() {
  const fs::path extract_dir = dir_ / "run-extract";
  const fs::path baseline_dir = dir_ / "run-baseline";
  for (int run = 0; run < options_.runs; ++run) {
    // Each goes first in every other round, so neither always meets a warmer cache.
    for (int turn = 0; turn < 2; ++turn) {
      RunCost cost;
      // Round 0 runs the extractor, then the baseline; round 1 has run + turn = 1 first, so the
      // baseline leads.
      if ((run + turn) % 2 == 0) {
        fresh_settled_directory(extract_dir);
        if (!extract(paths_.d88, extract_dir, cost)) return false;
        extract_times_.add(cost);
        // The first available count is kept; later runs do not replace it.
        if (!bytes_read_) bytes_read_ = cost.bytes_read;
      } else {
        // The baseline's mkdir fails on a directory that already exists, so it cannot run again
        // over its own output.
        fresh_settled_directory(baseline_dir);
        if (!run_ok({options_.baseline, paths_.packed.string()}, baseline_dir, dir_, "baseline",
                    cost)) {
          return false;
        }
        baseline_times_.add(cost);
      }
    }
    // Both trees exist only once both turns are done. Unequal output would make the time ratio
    // meaningless, so it ends the case; later rounds are not compared.
    if (run == 0 && d88test::tree_of(extract_dir) != d88test::tree_of(baseline_dir)) {
      std::fprintf(stderr, "the extractor's files differ from the baseline's in %s\n",
                   dir_.c_str());
      return false;
    }
  }
  fs::remove_all(extract_dir);
  fs::remove_all(baseline_dir);
  return true;
}

// Uses a run of its own, so the cost of tracing stays out of the timings. A missing or failing
// strace only prints a line, and the case goes on.
void ExtractionCase::print_syscalls() {
  const std::string strace = find_on_path("strace");
  if (strace.empty()) {
    std::printf("  system calls per output file: strace not installed\n");
    return;
  }
  const fs::path traced_dir = dir_ / "run-strace";
  fresh_directory(traced_dir);
  const auto count =
      count_syscalls(strace, {options_.extractor, paths_.d88.string()}, traced_dir, dir_);
  fs::remove_all(traced_dir);
  if (!count) {
    std::printf("  system calls per output file: strace run failed\n");
    return;
  }
  const double files = static_cast<double>(facts_.file_count);
  const double per_file = static_cast<double>(count->total) / files;
  std::printf("  system calls per output file: %.2f (%llu in all; target <= %.0f: %s)\n", per_file,
              static_cast<unsigned long long>(count->total), targets_.syscalls_per_file,
              verdict(per_file <= targets_.syscalls_per_file));
  std::printf("   ");
  for (const auto& [name, calls] : count->by_name) {
    // Smaller shares would print as 0.00: with 1000 files, 4 calls give 0.004 and end the list,
    // while 6 print as 0.01. Stopping here instead of skipping relies on by_name listing the most
    // frequent calls first.
    if (static_cast<double>(calls) / files < 0.005) break;
    std::printf(" %s %.2f", name.c_str(), static_cast<double>(calls) / files);
  }
  std::printf("\n");
}

void ExtractionCase::print_reads_and_memory() {
  const double size = static_cast<double>(facts_.d88_size);
  if (bytes_read_) {
    const double ratio = static_cast<double>(*bytes_read_) / size;
    std::printf(
        "  bytes read: %llu for a D88 file of %llu = %.3f x its size (target <= %.1f: %s)\n",
        static_cast<unsigned long long>(*bytes_read_),
        static_cast<unsigned long long>(facts_.d88_size), ratio, targets_.read_ratio,
        verdict(ratio <= targets_.read_ratio));
  } else {
    std::printf("  bytes read: /proc/<pid>/io not available\n");
  }

  const double one_mib = peak_memory_mib(paths_.one_disk);
  const double all_mib = peak_memory_mib(paths_.d88);
  if (one_mib < 0 || all_mib < 0) {
    std::printf("  peak resident memory: not measurable here (the traced run failed)\n");
    return;
  }
  // Both conditions must hold: 5.0 and 5.8 MiB pass, but 5.0 and 6.5 MiB fail on the spread
  // although both are under 8.
  const bool met = std::max(one_mib, all_mib) < targets_.rss_mib &&
                   std::abs(all_mib - one_mib) <= targets_.rss_spread_mib;
  std::printf(
      "  peak resident memory: 1 disk %.2f MiB, %d disks %.2f MiB (target < %.0f MiB, "
      "within %.0f MiB of each other: %s)\n",
      one_mib, kDisksPerFile, all_mib, targets_.rss_mib, targets_.rss_spread_mib, verdict(met));
}

// An extra, untimed run with memory watching on. The output is removed before the result is
// checked, so a failed run leaves none behind; -1 covers both a failed run and a missing figure.
double ExtractionCase::peak_memory_mib(const fs::path& input) {
  const fs::path directory = dir_ / "run-memory";
  fresh_directory(directory);
  RunCost cost;
  const bool ok = extract(input, directory, cost, true);
  fs::remove_all(directory);
  if (!ok || !cost.peak_rss_kib) return -1;
  return static_cast<double>(*cost.peak_rss_kib) / 1024;
}

// The workload must be written first, and the timed runs must finish before the medians are
// printed. Early failures return with dir_ still in place; only a completed case removes it.
bool ExtractionCase::run() {
  dir_ = options_.work / shape_.key;
  fresh_directory(dir_);
  if (!write_workload(shape_, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  std::printf("\n%s: %d disks, %llu files of %d to %d bytes (%.1f MiB), D88 file %.1f MiB\n",
              shape_.title, kDisksPerFile, static_cast<unsigned long long>(facts_.file_count),
              shape_.min_file_size, shape_.max_file_size,
              static_cast<double>(facts_.output_bytes) / kMiB,
              static_cast<double>(facts_.d88_size) / kMiB);
  // Shows the heading before the long runs start, even when stdout is buffered.
  std::fflush(stdout);
  if (!alternate_runs()) return false;

  extract_times_.print("extractor");
  baseline_times_.print("baseline");
  // For example, medians of 0.315 s and 0.300 s give 1.05, which meets a target of 1.10.
  const double ratio = extract_times_.median_wall() / baseline_times_.median_wall();
  std::printf("  wall-time ratio of the medians: %.3f (target <= %.2f: %s)\n", ratio,
              targets_.time_ratio, verdict(ratio <= targets_.time_ratio));
  print_syscalls();
  print_reads_and_memory();
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

}  // namespace

// Writes to real only after a successful run, so on failure the caller's value is unchanged; null
// means the cost is not wanted.
bool run_extraction_case(const Options& options, const DiskShape& shape, double time_target,
                         RealCost* real) {
  ExtractionCase bench(options, shape, Targets{time_target});
  if (!bench.run()) return false;
  if (real != nullptr) *real = bench.real();
  return true;
}

}  // namespace bench
