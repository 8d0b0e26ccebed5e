/*
 * Carries out the steps that benchmark cases share: preparing directories, launching programs,
 * judging their outcome and summing up their times. Launches go through run_ok, which has
 * run_measured fill a RunCost and then looks at the exit status and the error stream. run_toolkit
 * narrows this to talvenrode, and extracts_as builds on that to compare an extracted tree with an
 * expected one. The RunCost of a run can then be added to a Timings, whose print reports medians.
 */
#include "bench/runner.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "testing/tree.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Takes the first line that starts with "model name" and skips the colon and the blank after it;
// without such a line the answer is "unknown".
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
  // Room enough for the longest text: 7 characters of prefix, 16 hex digits of a 64-bit value and
  // the terminator make 24.
  char hex[32];
  std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
  return hex;
}

}  // namespace

void fresh_directory(const fs::path& directory) {
  fs::remove_all(directory);
  fs::create_directories(directory);
}

void fresh_settled_directory(const fs::path& directory) {
  fresh_directory(directory);
  sync();
}

bool file_is_empty(const fs::path& path) { return fs::file_size(path) == 0; }

// Sorts its own copy, so the caller keeps the order of the runs. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Timings::add(const RunCost& cost) {
  wall.push_back(cost.seconds);
  user.push_back(cost.user_seconds);
  system.push_back(cost.system_seconds);
}

// Needs at least one added run, as the extremes are read through iterators. Each median is taken
// separately, so the wall, user and system figures may come from different runs.
void Timings::print(const char* name) const {
  std::printf(
      "  %-9s median %.3f s of %zu runs (fastest %.3f, slowest %.3f); CPU: user %.3f s, "
      "system %.3f s\n",
      name, median(wall), wall.size(), *std::min_element(wall.begin(), wall.end()),
      *std::max_element(wall.begin(), wall.end()), median(user), median(system));
}

void print_machine(const Options& options) {
  std::printf("machine: %ld processors (nproc), %s, work directory on %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(),
              file_system_of(options.work).c_str());
}

bool run_ok(const std::vector<std::string>& argv, const fs::path& directory,
            const fs::path& scratch, const std::string& name, RunCost& cost,
            const std::vector<int>& statuses, bool quiet, bool watch_memory) {
  const fs::path err = scratch / (name + ".err");
  cost = run_measured(argv, directory, scratch / (name + ".out"), err, watch_memory);
  const bool expected = std::find(statuses.begin(), statuses.end(), cost.status) != statuses.end();
  // The error file is looked at only when the status is an expected one and quiet is set, so a
  // failure reported with status 0 can mean that the program merely wrote to standard error.
  if (expected && (!quiet || file_is_empty(err))) return true;
  std::fprintf(stderr, "%s failed (status %d); see %s\n", name.c_str(), cost.status, err.c_str());
  return false;
}

bool run_toolkit(const Options& options, const std::vector<std::string>& args,
                 const fs::path& directory, const std::string& name, RunCost& cost,
                 bool watch_memory) {
  std::vector<std::string> argv = {options.toolkit};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_ok(argv, directory, directory, name, cost, {0}, true, watch_memory);
}

bool extracts_as(const Options& options, const fs::path& d88, const fs::path& expected,
                 const fs::path& directory, const char* what) {
  const fs::path check = directory / "check";
  RunCost cost;
  if (!run_toolkit(options, {"extract", d88.string(), "-C", check.string()}, directory, "check",
                   cost)) {
    return false;
  }
  // On a mismatch the extracted tree stays, so that the two directories named in the message can
  // be compared; it is removed only after a match.
  if (d88test::tree_of(check) != d88test::tree_of(expected)) {
    std::fprintf(stderr, "the %s files do not extract as edited: compare %s with %s\n", what,
                 check.c_str(), expected.c_str());
    return false;
  }
  fs::remove_all(check);
  return true;
}

}  // namespace bench
