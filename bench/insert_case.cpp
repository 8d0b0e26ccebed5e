// talvenrode insert putting back every file of the small-files workload, each edited in
// one byte, against a program of the same reads and writes and against talvenrode extract
// making the same files.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The targets below only feed the verdicts in the printed lines; missing one leaves the return
// value of run as it is.
constexpr double kTimesExtract = 2.0;
constexpr double kTimesBaseline = 1.2;
// Compared with peak resident memory, both sides in MiB: a 100 MiB D88 file allows 150 MiB.
constexpr double kMemoryTimesFile = 1.5;
constexpr double kPassesOverTheFile = 1.05;  // once, and the headers again

// Times insert, extract and the baseline on one set of inputs. run prepares the files,
// alternate_runs then fills the timings and the byte counts, and the print methods read those, so
// their order matters. Options are held by reference and must outlive the object.
class InsertCase {
 public:
  explicit InsertCase(const Options& options) : options_(options) {}

  bool run();

 private:
  // The name matters to callers: alternate_runs takes the size of insert.out in dir_ after a run
  // named "insert".
  bool toolkit(const std::vector<std::string>& args, const std::string& name, RunCost& cost,
               bool watch_memory = false) {
    return run_toolkit(options_, args, dir_, name, cost, watch_memory);
  }
  std::vector<std::string> insert_args(const fs::path& output) const {
    return {"insert", paths_.d88.string(), "-o", output.string(), "-C", edited_.string()};
  }
  bool alternate_runs();
  bool check_output(const fs::path& output);
  void print_bytes() const;
  void print_memory();

  const Options& options_;
  fs::path dir_;
  fs::path edited_;
  WorkloadPaths paths_;
  WorkloadFacts facts_;
  // Filled by edit_every_file in run; print_bytes subtracts it from what insert read.
  std::uint64_t edited_bytes_ = 0;
  Timings extract_times_;
  Timings insert_times_;
  Timings baseline_times_;
  // Cost of the first insert run alone; the byte counts come from it, the times from the whole
  // series.
  RunCost first_insert_;
  std::uint64_t insert_stdout_bytes_ = 0;
};

bool InsertCase::check_output(const fs::path& output) {
  return extracts_as(options_, output, edited_, dir_, "inserted");
}

// Gives each of the three programs options_.runs timings, one per round, and stops at the first
// failure.
bool InsertCase::alternate_runs() {
  const fs::path run_dir = dir_ / "run";
  for (int run = 0; run < options_.runs; ++run) {
    // Each goes first in every third round, so none always meets a warmer cache.
    for (int turn = 0; turn < 3; ++turn) {
      // A new directory for each turn keeps one program's output from being there when the next
      // one starts.
      fresh_settled_directory(run_dir);
      RunCost cost;
      // Round 0 runs extract, insert, baseline; round 1 insert, baseline, extract; round 2
      // baseline, extract, insert.
      switch ((run + turn) % 3) {
        case 0:
          if (!toolkit({"extract", paths_.d88.string(), "-C", run_dir.string()}, "extract", cost)) {
            return false;
          }
          extract_times_.add(cost);
          break;
        case 1:
          if (!toolkit(insert_args(run_dir / "out.d88"), "insert", cost)) return false;
          insert_times_.add(cost);
          // True just after the first insert was added. Its output is checked once, while run_dir
          // still holds out.d88, and after the cost was taken, so the check does not count towards
          // the time.
          if (insert_times_.wall.size() == 1) {
            first_insert_ = cost;
            insert_stdout_bytes_ = fs::file_size(dir_ / "insert.out");
            if (!check_output(run_dir / "out.d88")) return false;
          }
          break;
        default:
          if (!run_ok({options_.insert_baseline, paths_.d88.string(), edited_.string(),
                       (run_dir / "out.d88").string()},
                      dir_, dir_, "baseline", cost)) {
            return false;
          }
          baseline_times_.add(cost);
      }
    }
  }
  fs::remove_all(run_dir);
  return true;
}

void InsertCase::print_bytes() const {
  const double size = static_cast<double>(facts_.d88_size);
  if (!first_insert_.bytes_read || !first_insert_.bytes_written) {
    std::printf("  bytes read and written: /proc/<pid>/io not available\n");
    return;
  }
  // Of what it read, the edited files are as many bytes as they hold; the rest is the
  // D88 file (and the few KiB the dynamic loader reads).
  const std::uint64_t read = *first_insert_.bytes_read;
  // With a 100 MiB D88 file, 60 MiB of edited files and 163 MiB read, this gives (163 - 60) / 100
  // = 1.03, within the target.
  const double read_ratio = static_cast<double>(read - edited_bytes_) / size;
  std::printf(
      "  bytes read: %llu, of which the edited files %llu and the rest %.3f x the D88 file "
      "(target <= %.2f: %s)\n",
      static_cast<unsigned long long>(read), static_cast<unsigned long long>(edited_bytes_),
      read_ratio, kPassesOverTheFile, verdict(read_ratio <= kPassesOverTheFile));
  const std::uint64_t written = *first_insert_.bytes_written;
  // Standard output passes through write calls too and is in the same counter, so it is taken off
  // to leave what went to the D88 file.
  const double written_ratio = static_cast<double>(written - insert_stdout_bytes_) / size;
  std::printf(
      "  bytes written: %llu, of which standard output %llu and the rest %.3f x the D88 file "
      "(target <= %.2f: %s)\n",
      static_cast<unsigned long long>(written),
      static_cast<unsigned long long>(insert_stdout_bytes_), written_ratio, kPassesOverTheFile,
      verdict(written_ratio <= kPassesOverTheFile));
}

// Uses a run of its own, because tracing stops the child on its way; its time is not added to
// insert_times_.
void InsertCase::print_memory() {
  const fs::path run_dir = dir_ / "run";
  fresh_directory(run_dir);
  RunCost cost;
  const bool ok = toolkit(insert_args(run_dir / "out.d88"), "insert", cost, true);
  fs::remove_all(run_dir);
  if (!ok || !cost.peak_rss_kib) {
    std::printf("  peak resident memory: not measurable here (the traced run failed)\n");
    return;
  }
  // The peak is in KiB and the file size in bytes, so each has its own divisor to reach MiB.
  const double mib = static_cast<double>(*cost.peak_rss_kib) / 1024;
  const double file_mib = static_cast<double>(facts_.d88_size) / kMiB;
  std::printf(
      "  peak resident memory of insert: %.1f MiB = %.2f x the D88 file (target <= %.1f: %s)\n",
      mib, mib / file_mib, kMemoryTimesFile, verdict(mib <= kMemoryTimesFile * file_mib));
}

bool InsertCase::run() {
  dir_ = options_.work / "insert";
  edited_ = dir_ / "edited";
  fresh_directory(dir_);
  if (!write_workload(kSmallFiles, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  RunCost cost;
  // The edited files start as an extraction of the same D88 file, so insert finds a file to put
  // back for each. This also sets edited_bytes_, which print_bytes needs.
  if (!toolkit({"extract", paths_.d88.string(), "-C", edited_.string()}, "extract", cost) ||
      !edit_every_file(edited_, edited_bytes_)) {
    return false;
  }
  std::printf("\ninsert: %s, all %llu files edited in one byte and put back, D88 file %.1f MiB\n",
              kSmallFiles.title, static_cast<unsigned long long>(facts_.file_count),
              static_cast<double>(facts_.d88_size) / kMiB);
  std::fflush(stdout);
  if (!alternate_runs()) return false;

  extract_times_.print("extract");
  insert_times_.print("insert");
  baseline_times_.print("baseline");
  const double to_extract = insert_times_.median_wall() / extract_times_.median_wall();
  std::printf("  wall-time ratio of the medians, insert / extract: %.3f (target <= %.2f: %s)\n",
              to_extract, kTimesExtract, verdict(to_extract <= kTimesExtract));
  const double to_baseline = insert_times_.median_wall() / baseline_times_.median_wall();
  std::printf(
      "  wall-time ratio of the medians, insert / the same reads and writes: %.3f (target <= "
      "%.2f: %s)\n",
      to_baseline, kTimesBaseline, verdict(to_baseline <= kTimesBaseline));
  print_bytes();
  print_memory();
  std::fflush(stdout);
  // Reached only on success; the early returns above leave the directory and the outputs in it.
  fs::remove_all(dir_);
  return true;
}

}  // namespace

bool run_insert_case(const Options& options) { return InsertCase(options).run(); }

}  // namespace bench
