// The extraction benchmark: the extractor against the least work its output takes.
//
//   talvenrode-bench --extractor PATH --baseline PATH --toolkit PATH --work DIR [--runs N]
//
// For each workload it builds a D88 file of 64 game disks, then runs the extractor and
// the baseline alternately, each in a fresh empty directory, and prints the median wall
// times, the extractor's system calls per output file, the bytes it read against the
// D88 file's size and its peak resident memory for one disk and for 64. Last it times
// the extractor on the walk bomb, a file made to keep the reader's sector walks going,
// against ten times its time on the small-files workload. Then it edits every file of the
// small-files workload and times `talvenrode insert` putting them back against
// `talvenrode extract` making them, and counts the bytes insert read and wrote. Last it
// times insert refusing disks whose 512 slots all name the same bytes, one line per file,
// for more and more disks. Every figure is printed beside its target. The exit status is
// 1 only when a run went wrong.

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "bench/syscall_count.h"
#include "bench/workload.h"
#include "testing/image_builder.h"
#include "testing/tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMinRuns = 7;
constexpr int kWalkBombRuns = 5;
constexpr double kWalkBombTimeFactor = 10;
constexpr double kMiB = 1024.0 * 1024.0;

struct Options {
  std::string extractor;
  std::string baseline;
  std::string toolkit;  // the talvenrode command
  fs::path work;
  int runs = 11;
};

struct Targets {
  double time_ratio;
  double syscalls_per_file = 4;
  double read_ratio = 1.5;
  double rss_mib = 8;
  double rss_spread_mib = 1;
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--extractor") {
      options.extractor = fs::absolute(argv[i + 1]).string();
    } else if (key == "--baseline") {
      options.baseline = fs::absolute(argv[i + 1]).string();
    } else if (key == "--toolkit") {
      options.toolkit = fs::absolute(argv[i + 1]).string();
    } else if (key == "--work") {
      options.work = fs::absolute(argv[i + 1]);
    } else if (key == "--runs") {
      options.runs = std::atoi(argv[i + 1]);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.extractor.empty() && !options.baseline.empty() &&
         !options.toolkit.empty() && !options.work.empty() && options.runs >= kMinRuns;
}

// ---- The machine ----------------------------------------------------------------------

std::string cpu_model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

std::string file_system_of(const fs::path& path) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return "unknown";
  static const std::map<unsigned long, const char*> kNames = {
      {0xEF53, "ext2/3/4"},    {0x58465342, "xfs"}, {0x9123683E, "btrfs"}, {0x01021994, "tmpfs"},
      {0x794C7630, "overlay"}, {0x2FC12FC1, "zfs"}, {0x6969, "nfs"},       {0xF2F52010, "f2fs"}};
  const auto it = kNames.find(static_cast<unsigned long>(info.f_type));
  if (it != kNames.end()) return it->second;
  char hex[32];
  std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
  return hex;
}

void print_machine(const Options& options) {
  std::printf("machine: %ld processors (nproc), %s, work directory on %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(),
              file_system_of(options.work).c_str());
}

// ---- Runs -----------------------------------------------------------------------------

void fresh_directory(const fs::path& directory) {
  fs::remove_all(directory);
  fs::create_directories(directory);
}

/// A fresh directory, with nothing left for the kernel to write back: otherwise a run
/// pays for writing out the files of the runs before it.
void fresh_settled_directory(const fs::path& directory) {
  fresh_directory(directory);
  sync();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The times of one program's runs.
struct Timings {
  std::vector<double> wall, user, system;

  void add(const bench::RunCost& cost) {
    wall.push_back(cost.seconds);
    user.push_back(cost.user_seconds);
    system.push_back(cost.system_seconds);
  }
  void print(const char* name) const {
    std::printf(
        "  %-9s median %.3f s of %zu runs (fastest %.3f, slowest %.3f); CPU: user %.3f s, "
        "system %.3f s\n",
        name, median(wall), wall.size(), *std::min_element(wall.begin(), wall.end()),
        *std::max_element(wall.begin(), wall.end()), median(user), median(system));
  }
};

/// Relative path -> bytes of every file below `root`; directories map to "/".
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).generic_string();
    if (entry.is_directory()) {
      tree[name] = "/";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      tree[name].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

bool file_is_empty(const fs::path& path) { return fs::file_size(path) == 0; }

class WorkloadBench {
 public:
  WorkloadBench(const Options& options, const bench::DiskShape& shape, Targets targets)
      : options_(options), shape_(shape), targets_(targets) {}

  bool run();
  double extractor_median() const { return median(extract_times_.wall); }

 private:
  bench::RunCost extract(const fs::path& input, const fs::path& directory,
                         bool watch_memory = false) {
    return bench::run_measured({options_.extractor, input.string()}, directory,
                               dir_ / "extract.out", dir_ / "extract.err", watch_memory);
  }
  /// Peak resident memory of the extractor on `input`, in MiB, or a negative number.
  double peak_memory_mib(const fs::path& input);
  bench::RunCost baseline(const fs::path& directory) {
    return bench::run_measured({options_.baseline, paths_.packed.string()}, directory,
                               dir_ / "baseline.out", dir_ / "baseline.err");
  }
  bool extract_ok(const bench::RunCost& cost) const;
  bool alternate_runs();
  void print_syscalls();
  void print_reads_and_memory();

  const Options& options_;
  const bench::DiskShape& shape_;
  const Targets targets_;
  fs::path dir_;
  bench::WorkloadPaths paths_;
  bench::WorkloadFacts facts_;
  Timings extract_times_;
  Timings baseline_times_;
  std::optional<std::uint64_t> bytes_read_;
};

bool WorkloadBench::extract_ok(const bench::RunCost& cost) const {
  if (cost.status == 0 && file_is_empty(dir_ / "extract.err")) return true;
  std::fprintf(stderr, "the extractor failed (status %d); see %s\n", cost.status,
               (dir_ / "extract.err").c_str());
  return false;
}

bool WorkloadBench::alternate_runs() {
  const fs::path extract_dir = dir_ / "run-extract";
  const fs::path baseline_dir = dir_ / "run-baseline";
  for (int run = 0; run < options_.runs; ++run) {
    // Each goes first in every other round, so neither always meets a warmer cache.
    for (int turn = 0; turn < 2; ++turn) {
      if ((run + turn) % 2 == 0) {
        fresh_settled_directory(extract_dir);
        const bench::RunCost cost = extract(paths_.d88, extract_dir);
        if (!extract_ok(cost)) return false;
        extract_times_.add(cost);
        if (!bytes_read_) bytes_read_ = cost.bytes_read;
      } else {
        fresh_settled_directory(baseline_dir);
        const bench::RunCost cost = baseline(baseline_dir);
        if (cost.status != 0) {
          std::fprintf(stderr, "the baseline failed (status %d)\n", cost.status);
          return false;
        }
        baseline_times_.add(cost);
      }
    }
    if (run == 0 && tree_of(extract_dir) != tree_of(baseline_dir)) {
      std::fprintf(stderr, "the extractor's files differ from the baseline's in %s\n",
                   dir_.c_str());
      return false;
    }
  }
  fs::remove_all(extract_dir);
  fs::remove_all(baseline_dir);
  return true;
}

void WorkloadBench::print_syscalls() {
  const std::string strace = bench::find_on_path("strace");
  if (strace.empty()) {
    std::printf("  system calls per output file: strace not installed\n");
    return;
  }
  const fs::path traced_dir = dir_ / "run-strace";
  fresh_directory(traced_dir);
  const auto count =
      bench::count_syscalls(strace, {options_.extractor, paths_.d88.string()}, traced_dir, dir_);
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
    if (static_cast<double>(calls) / files < 0.005) break;
    std::printf(" %s %.2f", name.c_str(), static_cast<double>(calls) / files);
  }
  std::printf("\n");
}

void WorkloadBench::print_reads_and_memory() {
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
  const bool met = std::max(one_mib, all_mib) < targets_.rss_mib &&
                   std::abs(all_mib - one_mib) <= targets_.rss_spread_mib;
  std::printf(
      "  peak resident memory: 1 disk %.2f MiB, %d disks %.2f MiB (target < %.0f MiB, "
      "within %.0f MiB of each other: %s)\n",
      one_mib, bench::kDisksPerFile, all_mib, targets_.rss_mib, targets_.rss_spread_mib,
      verdict(met));
}

double WorkloadBench::peak_memory_mib(const fs::path& input) {
  const fs::path directory = dir_ / "run-memory";
  fresh_directory(directory);
  const bench::RunCost cost = extract(input, directory, true);
  fs::remove_all(directory);
  if (cost.status != 0 || !cost.peak_rss_kib) return -1;
  return static_cast<double>(*cost.peak_rss_kib) / 1024;
}

bool WorkloadBench::run() {
  dir_ = options_.work / shape_.key;
  fresh_directory(dir_);
  if (!bench::write_workload(shape_, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  std::printf("\n%s: %d disks, %llu files of %d to %d bytes (%.1f MiB), D88 file %.1f MiB\n",
              shape_.title, bench::kDisksPerFile,
              static_cast<unsigned long long>(facts_.file_count), shape_.min_file_size,
              shape_.max_file_size, static_cast<double>(facts_.output_bytes) / kMiB,
              static_cast<double>(facts_.d88_size) / kMiB);
  std::fflush(stdout);
  if (!alternate_runs()) return false;

  extract_times_.print("extractor");
  baseline_times_.print("baseline");
  const double ratio = median(extract_times_.wall) / median(baseline_times_.wall);
  std::printf("  wall-time ratio of the medians: %.3f (target <= %.2f: %s)\n", ratio,
              targets_.time_ratio, verdict(ratio <= targets_.time_ratio));
  print_syscalls();
  print_reads_and_memory();
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

// ---- The walk bomb --------------------------------------------------------------------

/// The extractor on the walk bomb, against a multiple of its time on real disks.
class WalkBombBench {
 public:
  WalkBombBench(const Options& options, double real_disks_seconds)
      : options_(options), real_disks_seconds_(real_disks_seconds) {}

  bool run();

 private:
  bench::RunCost extract(const fs::path& directory, bool watch_memory = false) {
    return bench::run_measured({options_.extractor, input_.string()}, directory,
                               dir_ / "extract.out", dir_ / "extract.err", watch_memory);
  }
  bool extract_ok(const bench::RunCost& cost) const;
  void print_memory();

  const Options& options_;
  const double real_disks_seconds_;
  fs::path dir_;
  fs::path input_;
};

bool WalkBombBench::extract_ok(const bench::RunCost& cost) const {
  if (cost.status == 0 && file_is_empty(dir_ / "extract.err")) return true;
  std::fprintf(stderr, "the extractor failed on the walk bomb (status %d); see %s\n", cost.status,
               (dir_ / "extract.err").c_str());
  return false;
}

void WalkBombBench::print_memory() {
  const fs::path directory = dir_ / "run-memory";
  fresh_directory(directory);
  const bench::RunCost cost = extract(directory, true);
  fs::remove_all(directory);
  if (cost.status != 0 || !cost.peak_rss_kib) {
    std::printf("  peak resident memory: not measurable here (the traced run failed)\n");
    return;
  }
  const double mib = static_cast<double>(*cost.peak_rss_kib) / 1024;
  std::printf("  peak resident memory: %.2f MiB (target < %.0f MiB: %s)\n", mib, Targets{0}.rss_mib,
              verdict(mib < Targets{0}.rss_mib));
}

bool WalkBombBench::run() {
  dir_ = options_.work / "walk-bomb";
  input_ = dir_ / "input.d88";
  fresh_directory(dir_);
  std::uint64_t size = 0;
  if (!bench::write_walk_bomb(input_, size)) {
    std::fprintf(stderr, "cannot write the walk bomb into %s\n", dir_.c_str());
    return false;
  }
  std::printf(
      "\nwalk bomb: %d disks whose tracks lead into one chain of %d records that no count "
      "ends, D88 file %.1f MiB\n",
      bench::kDisksPerFile, bench::kWalkBombRecords, static_cast<double>(size) / kMiB);
  std::fflush(stdout);
  Timings times;
  const fs::path run_dir = dir_ / "run-extract";
  for (int run = 0; run < kWalkBombRuns; ++run) {
    fresh_settled_directory(run_dir);
    const bench::RunCost cost = extract(run_dir);
    if (!extract_ok(cost)) return false;
    times.add(cost);
  }
  times.print("extractor");
  const double limit = kWalkBombTimeFactor * real_disks_seconds_;
  std::printf(
      "  median wall time: %.3f s (target <= %.0f x the small-files extractor median, %.3f s: "
      "%s)\n",
      median(times.wall), kWalkBombTimeFactor, limit, verdict(median(times.wall) <= limit));
  print_memory();
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

// ---- Insert ---------------------------------------------------------------------------

/// `talvenrode insert` putting back every file of the small-files workload, each edited
/// in one byte, against `talvenrode extract` making the same files.
class InsertBench {
 public:
  explicit InsertBench(const Options& options) : options_(options) {}

  bool run();

 private:
  static constexpr double kTimeRatio = 2.0;
  static constexpr double kPassesOverTheFile = 1.05;  // once, and the headers again

  bench::RunCost toolkit(const std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> argv = {options_.toolkit};
    argv.insert(argv.end(), args.begin(), args.end());
    return bench::run_measured(argv, dir_, dir_ / (name + ".out"), dir_ / (name + ".err"));
  }
  bool ran(const bench::RunCost& cost, const std::string& name) const;
  bool edit_every_file(const fs::path& root);
  bool alternate_runs();
  void print_bytes() const;

  const Options& options_;
  fs::path dir_;
  bench::WorkloadPaths paths_;
  bench::WorkloadFacts facts_;
  std::uint64_t edited_bytes_ = 0;
  Timings extract_times_;
  Timings insert_times_;
  bench::RunCost first_insert_;
  std::uint64_t insert_stdout_bytes_ = 0;
};

bool InsertBench::ran(const bench::RunCost& cost, const std::string& name) const {
  if (cost.status == 0 && file_is_empty(dir_ / (name + ".err"))) return true;
  std::fprintf(stderr, "talvenrode %s failed (status %d); see %s\n", name.c_str(), cost.status,
               (dir_ / (name + ".err")).c_str());
  return false;
}

bool InsertBench::edit_every_file(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    d88test::Bytes bytes = d88test::read_file(entry.path());
    if (bytes.empty()) return false;
    bytes[bytes.size() / 2] ^= 0xFF;
    if (!d88test::write_file(entry.path(), bytes)) return false;
    edited_bytes_ += bytes.size();
  }
  return true;
}

bool InsertBench::alternate_runs() {
  const fs::path extract_dir = dir_ / "run-extract";
  const fs::path insert_dir = dir_ / "run-insert";
  const std::string output = (insert_dir / "out.d88").string();
  const std::vector<std::string> insert_args = {"insert", paths_.d88.string(),       "-o", output,
                                                "-C",     (dir_ / "edited").string()};
  for (int run = 0; run < options_.runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((run + turn) % 2 == 0) {
        fresh_settled_directory(extract_dir);
        const bench::RunCost cost =
            toolkit({"extract", paths_.d88.string(), "-C", extract_dir.string()}, "extract");
        if (!ran(cost, "extract")) return false;
        extract_times_.add(cost);
      } else {
        fresh_settled_directory(insert_dir);
        const bench::RunCost cost = toolkit(insert_args, "insert");
        if (!ran(cost, "insert")) return false;
        insert_times_.add(cost);
        if (insert_times_.wall.size() == 1) {
          first_insert_ = cost;
          insert_stdout_bytes_ = fs::file_size(dir_ / "insert.out");
        }
      }
    }
    if (run > 0) continue;
    // Once: what insert wrote extracts as the edited files.
    const fs::path check = dir_ / "check";
    if (!ran(toolkit({"extract", output, "-C", check.string()}, "check"), "check")) return false;
    if (d88test::tree_of(check) != d88test::tree_of(dir_ / "edited")) {
      std::fprintf(stderr, "the inserted files do not extract as edited: compare %s with %s\n",
                   check.c_str(), (dir_ / "edited").c_str());
      return false;
    }
    fs::remove_all(check);
  }
  fs::remove_all(extract_dir);
  fs::remove_all(insert_dir);
  return true;
}

void InsertBench::print_bytes() const {
  const double size = static_cast<double>(facts_.d88_size);
  if (!first_insert_.bytes_read || !first_insert_.bytes_written) {
    std::printf("  bytes read and written: /proc/<pid>/io not available\n");
    return;
  }
  // Of what it read, the edited files are as many bytes as they hold; the rest is the
  // D88 file (and the few KiB the dynamic loader reads).
  const std::uint64_t read = *first_insert_.bytes_read;
  const double read_ratio = static_cast<double>(read - edited_bytes_) / size;
  std::printf(
      "  bytes read: %llu, of which the edited files %llu and the rest %.3f x the D88 file "
      "(target <= %.2f: %s)\n",
      static_cast<unsigned long long>(read), static_cast<unsigned long long>(edited_bytes_),
      read_ratio, kPassesOverTheFile, verdict(read_ratio <= kPassesOverTheFile));
  const std::uint64_t written = *first_insert_.bytes_written;
  const double written_ratio = static_cast<double>(written - insert_stdout_bytes_) / size;
  std::printf(
      "  bytes written: %llu, of which standard output %llu and the rest %.3f x the D88 file "
      "(target <= %.2f: %s)\n",
      static_cast<unsigned long long>(written),
      static_cast<unsigned long long>(insert_stdout_bytes_), written_ratio, kPassesOverTheFile,
      verdict(written_ratio <= kPassesOverTheFile));
}

bool InsertBench::run() {
  dir_ = options_.work / "insert";
  fresh_directory(dir_);
  if (!bench::write_workload(bench::kSmallFiles, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  const fs::path edited = dir_ / "edited";
  if (!ran(toolkit({"extract", paths_.d88.string(), "-C", edited.string()}, "extract"),
           "extract") ||
      !edit_every_file(edited)) {
    return false;
  }
  std::printf("\ninsert: %s, all %llu files edited in one byte and put back, D88 file %.1f MiB\n",
              bench::kSmallFiles.title, static_cast<unsigned long long>(facts_.file_count),
              static_cast<double>(facts_.d88_size) / kMiB);
  std::fflush(stdout);
  if (!alternate_runs()) return false;

  extract_times_.print("extract");
  insert_times_.print("insert");
  const double ratio = median(insert_times_.wall) / median(extract_times_.wall);
  std::printf("  wall-time ratio of the medians, insert / extract: %.3f (target <= %.2f: %s)\n",
              ratio, kTimeRatio, verdict(ratio <= kTimeRatio));
  print_bytes();
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

// ---- Collisions -----------------------------------------------------------------------

/// `talvenrode insert -n` on disks whose every slot names the same 256 bytes, each file
/// edited to bytes of its own: every file is refused, in one line, however many it
/// collides with. The time per file is to stay as the disks grow in number.
bool collision_bench(const Options& options) {
  constexpr int kRuns = 5;
  constexpr int kSlots = 512;
  constexpr int kDiskCounts[] = {1, 4, 16, 64};
  constexpr double kTimePerFileSpread = 2.0;  // the most against the fewest disks
  const fs::path dir = options.work / "collisions";
  std::printf(
      "\ninsert refusing files that collide: every slot of every disk names the same 256 "
      "bytes\n");
  double first_per_file = 0;
  double worst_spread = 0;
  for (const int disks : kDiskCounts) {
    fresh_directory(dir);
    std::vector<d88test::Bytes> images;
    for (int disk = 0; disk < disks; ++disk) {
      d88test::GameDiskBuilder builder;
      builder.disk_number(static_cast<std::uint8_t>(disk + 1)).tracks(1);
      for (int slot = 0; slot < kSlots; ++slot) builder.entry(slot, 0, 0, 256);
      images.push_back(builder.build());
    }
    if (!d88test::write_file(dir / "game.d88", d88test::concat(images))) return false;
    for (int disk = 0; disk < disks; ++disk) {
      char image[8];
      std::snprintf(image, sizeof image, "%03d", disk);
      fs::create_directories(dir / "edited" / image);
      for (int slot = 0; slot < kSlots; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%d%03X", disk, slot);
        const auto seed = static_cast<std::uint32_t>(disk * kSlots + slot + 1);
        if (!d88test::write_file(dir / "edited" / image / name, d88test::pattern(256, seed)))
          return false;
      }
    }
    Timings times;
    const std::vector<std::string> argv = {options.toolkit, "insert", "game.d88", "-n", "-C",
                                           "edited"};
    for (int run = 0; run < kRuns; ++run) {
      const bench::RunCost cost =
          bench::run_measured(argv, dir, dir / "insert.out", dir / "insert.err");
      if (cost.status != 1) {
        std::fprintf(stderr, "talvenrode insert did not refuse (status %d); see %s\n", cost.status,
                     (dir / "insert.err").c_str());
        return false;
      }
      times.add(cost);
    }
    const bench::RunCost watched =
        bench::run_measured(argv, dir, dir / "insert.out", dir / "insert.err", true);
    std::ifstream err(dir / "insert.err");
    long lines = 0;
    for (std::string line; std::getline(err, line);) ++lines;
    const long files = static_cast<long>(disks) * kSlots;
    const double per_file = median(times.wall) / static_cast<double>(files);
    if (first_per_file == 0) first_per_file = per_file;
    worst_spread = std::max(worst_spread, per_file / first_per_file);
    std::printf(
        "  %2d disks, %5ld files: %ld refusal lines (target %ld: %s), median %.3f s of %d "
        "runs, %.1f us a file, peak memory %.1f MiB\n",
        disks, files, lines - 1, files, verdict(lines - 1 == files), median(times.wall), kRuns,
        per_file * 1e6,
        watched.peak_rss_kib ? static_cast<double>(*watched.peak_rss_kib) / 1024 : -1.0);
  }
  std::printf("  time a file, most disks against one: %.2f x (target <= %.1f: %s)\n", worst_spread,
              kTimePerFileSpread, verdict(worst_spread <= kTimePerFileSpread));
  std::fflush(stdout);
  fs::remove_all(dir);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr,
                 "Usage: %s --extractor PATH --baseline PATH --toolkit PATH --work DIR "
                 "[--runs N]\n"
                 "  N, the alternated runs of each program, is at least %d (default 11).\n",
                 argc > 0 ? argv[0] : "talvenrode-bench", kMinRuns);
    return 2;
  }
  fs::create_directories(options.work);
  print_machine(options);
  WorkloadBench small_files(options, bench::kSmallFiles, Targets{1.10});
  bool ok = small_files.run();
  ok = ok && WorkloadBench(options, bench::kLargeFiles, Targets{1.25}).run();
  ok = ok && WalkBombBench(options, small_files.extractor_median()).run();
  ok = ok && InsertBench(options).run();
  ok = ok && collision_bench(options);
  return ok ? 0 : 1;
}
