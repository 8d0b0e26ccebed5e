// talvenrode insert --relocate moving every file of a 64-disk workload, each one unit
// longer, to the disks' free tracks, against a plain insert of the same files each edited
// in one byte, on the same D88 file.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The step by which edit_every_file lengthens a file. Adding exactly 256 bytes raises the number
// of 256-byte units by one whatever the size was: 700 bytes take 3 units, 956 take 4.
constexpr int kUnit = 256;

class RelocateCase {
 public:
  explicit RelocateCase(const Options& options) : options_(options) {}

  bool run();

 private:
  // Works in dir_ and leaves name.out and name.err there, so run must have set dir_ first; runs
  // that share a name share those files.
  bool toolkit(const std::vector<std::string>& args, const std::string& name, RunCost& cost,
               bool watch_memory = false) {
    return run_toolkit(options_, args, dir_, name, cost, watch_memory);
  }
  std::vector<std::string> plain_args(const fs::path& output) const {
    return {"insert", paths_.d88.string(), "-o", output.string(), "-C", edited_.string()};
  }
  // Differs from plain_args in its source tree as well as in the flag. Both read the same D88 file
  // and send the result elsewhere with -o, so every run can start from the same input.
  std::vector<std::string> relocate_args(const fs::path& output) const {
    return {"insert", paths_.d88.string(), "-o",        output.string(),
            "-C",     grown_.string(),     "--relocate"};
  }
  bool edit_every_file();
  bool alternate_runs();
  bool check_output(const fs::path& output);
  double peak_mib(const std::vector<std::string>& args, const std::string& name);

  // Held by reference, so the Options must outlive this object.
  const Options& options_;
  fs::path dir_;
  fs::path edited_;  // each file edited in one byte
  fs::path grown_;   // each file one unit longer
  WorkloadPaths paths_;
  WorkloadFacts facts_;
  Timings plain_times_;
  Timings relocate_times_;
};

// Makes both sets of inputs in one walk of the extracted tree. The edited files are overwritten in
// place and the longer ones go to a sibling tree, so the walk never meets a file it added.
bool RelocateCase::edit_every_file() {
  for (const auto& entry : fs::recursive_directory_iterator(edited_)) {
    if (!entry.is_regular_file()) continue;
    d88test::Bytes bytes = d88test::read_file(entry.path());
    if (bytes.empty()) return false;
    const fs::path grown = grown_ / fs::relative(entry.path(), edited_);
    fs::create_directories(grown.parent_path());
    // Copied before the flip below, so the grown file is the original contents plus kUnit bytes,
    // with no original byte changed.
    d88test::Bytes longer = bytes;
    const d88test::Bytes more = d88test::pattern(kUnit, static_cast<std::uint32_t>(bytes.size()));
    longer.insert(longer.end(), more.begin(), more.end());
    // XOR with 0xFF changes a byte whatever its value and keeps the length; in a file of 700 bytes
    // it is the one at index 350.
    bytes[bytes.size() / 2] ^= 0xFF;
    if (!d88test::write_file(entry.path(), bytes) || !d88test::write_file(grown, longer)) {
      return false;
    }
  }
  return true;
}

bool RelocateCase::check_output(const fs::path& output) {
  return extracts_as(options_, output, grown_, dir_, "relocated");
}

bool RelocateCase::alternate_runs() {
  const fs::path run_dir = dir_ / "run";
  for (int run = 0; run < options_.runs; ++run) {
    // Each goes first in every other round, so neither always meets a warmer cache.
    for (int turn = 0; turn < 2; ++turn) {
      // Done before every single run, not once a round, so that neither command finds the output
      // of the run before it.
      fresh_settled_directory(run_dir);
      RunCost cost;
      // Round 0 runs plain then relocate, round 1 relocate then plain, and so on; each command
      // ends up with options_.runs timings.
      if ((run + turn) % 2 == 0) {
        if (!toolkit(plain_args(run_dir / "out.d88"), "insert", cost)) return false;
        plain_times_.add(cost);
      } else {
        if (!toolkit(relocate_args(run_dir / "out.d88"), "relocate", cost)) return false;
        relocate_times_.add(cost);
        // The cost has just been added, so a size of 1 means the first relocation. Only that
        // output is checked, after its time has been taken.
        if (relocate_times_.wall.size() == 1 && !check_output(run_dir / "out.d88")) return false;
      }
    }
  }
  fs::remove_all(run_dir);
  return true;
}

// Measures memory in a run of its own, since the timed runs leave watch_memory off. A peak of
// 51200 KiB becomes 50.0; -1 stands for a failed run or one without a peak.
double RelocateCase::peak_mib(const std::vector<std::string>& args, const std::string& name) {
  RunCost cost;
  const bool ok = toolkit(args, name, cost, true);
  return ok && cost.peak_rss_kib ? static_cast<double>(*cost.peak_rss_kib) / 1024 : -1.0;
}

bool RelocateCase::run() {
  dir_ = options_.work / "relocate";
  edited_ = dir_ / "edited";
  grown_ = dir_ / "grown";
  fresh_directory(dir_);
  if (!write_workload(kRoomySmallFiles, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  RunCost cost;
  // The extraction fills edited_, which the edit then walks, so this order is needed; grown_ comes
  // into being only during the edit.
  if (!toolkit({"extract", paths_.d88.string(), "-C", edited_.string()}, "extract", cost) ||
      !edit_every_file()) {
    return false;
  }
  std::printf(
      "\ninsert --relocate: %s, all %llu files one unit longer, so each is moved, against "
      "insert of the same files each edited in one byte; D88 file %.1f MiB\n",
      kRoomySmallFiles.title, static_cast<unsigned long long>(facts_.file_count),
      static_cast<double>(facts_.d88_size) / kMiB);
  std::fflush(stdout);
  if (!alternate_runs()) return false;

  plain_times_.print("insert");
  relocate_times_.print("insert --relocate");
  std::printf("  wall-time ratio of the medians, --relocate / plain: %.3f (for the record)\n",
              relocate_times_.median_wall() / plain_times_.median_wall());
  const fs::path run_dir = dir_ / "run";
  // alternate_runs removed this directory when it finished, so it is made anew for the two memory
  // runs.
  fresh_directory(run_dir);
  const double plain = peak_mib(plain_args(run_dir / "plain.d88"), "insert");
  const double relocate = peak_mib(relocate_args(run_dir / "relocate.d88"), "relocate");
  const double file_mib = static_cast<double>(facts_.d88_size) / kMiB;
  std::printf(
      "  peak resident memory: insert %.1f MiB (%.2f x the D88 file), insert --relocate %.1f MiB "
      "(%.2f x)\n",
      plain, plain / file_mib, relocate, relocate / file_mib);
  std::fflush(stdout);
  // Reached only on success: an early return leaves dir_ in place, with the .err files that the
  // failure messages point to.
  fs::remove_all(dir_);
  return true;
}

}  // namespace

bool run_relocate_case(const Options& options) { return RelocateCase(options).run(); }

}  // namespace bench
