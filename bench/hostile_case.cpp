// Every command that reads a D88 file, on each crafted input, against ten times what
// extracting a real 64-disk file costs per byte of input.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr double kTimesReal = 10;

/// One command, run on the crafted input in a fresh directory of its own.
struct Command {
  const char* name;
  std::vector<std::string> args;  // after the program; "IN" stands for the input
  const std::string Options::*program;
  std::vector<int> statuses;  // what it may exit with on such a file
};

const std::vector<Command>& commands() {
  static const std::vector<Command> commands = {
      {"talvenrode-extract", {"IN"}, &Options::extractor, {0}},
      {"talvenrode list", {"list", "IN"}, &Options::toolkit, {0}},
      {"talvenrode extract", {"extract", "IN", "-C", "out"}, &Options::toolkit, {0, 3}},
      {"talvenrode insert",
       {"insert", "IN", "-o", "out.d88", "-C", "EDITED"},
       &Options::toolkit,
       {0, 1}},
      {"d88info", {"IN"}, &Options::info, {0}},
      {"d88info, image 0", {"IN", "0"}, &Options::info, {0}},
      {"d88info, track 0", {"IN", "0", "0"}, &Options::info, {0}},
  };
  return commands;
}

class HostileCase {
 public:
  HostileCase(const Options& options, const HostileShape& shape, const RealCost& real)
      : options_(options), shape_(shape), real_(real) {}

  bool run();

 private:
  std::vector<std::string> argv(const Command& command) const;
  bool prepare_edits();
  bool measure(const Command& command);

  const Options& options_;
  const HostileShape& shape_;
  const RealCost& real_;
  fs::path dir_;
  fs::path input_;
  fs::path edited_;
  double size_ = 0;
};

std::vector<std::string> HostileCase::argv(const Command& command) const {
  std::vector<std::string> argv = {options_.*command.program};
  for (const std::string& arg : command.args) {
    argv.push_back(arg == "IN" ? input_.string() : arg == "EDITED" ? edited_.string() : arg);
  }
  return argv;
}

/// Extracts the input and changes one byte of every file, each its own (where files share
/// their bytes, each then asks for other bytes), for insert to put back.
bool HostileCase::prepare_edits() {
  RunCost cost;
  if (!run_ok({options_.toolkit, "extract", input_.string(), "-C", edited_.string()}, dir_, dir_,
              "prepare", cost, {0, 3}, false)) {
    return false;
  }
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(edited_)) {
    if (!entry.is_regular_file()) continue;
    d88test::Bytes bytes = d88test::read_file(entry.path());
    if (bytes.empty()) continue;
    bytes[count % bytes.size()] ^= static_cast<std::uint8_t>(1 + count % 255);
    ++count;
    if (!d88test::write_file(entry.path(), bytes)) return false;
  }
  return true;
}

bool HostileCase::measure(const Command& command) {
  const fs::path run_dir = dir_ / "run";
  Timings times;
  RunCost cost;
  for (int run = 0; run < kRuns; ++run) {
    fresh_settled_directory(run_dir);
    if (!run_ok(argv(command), run_dir, dir_, "command", cost, command.statuses, false)) {
      return false;
    }
    times.add(cost);
  }
  fresh_directory(run_dir);
  const bool traced =
      run_ok(argv(command), run_dir, dir_, "command", cost, command.statuses, false, true);
  fs::remove_all(run_dir);
  const double seconds = times.median_wall();
  const double budget = kTimesReal * real_.per_byte() * size_;
  std::printf("  %-20s median %7.3f s of %d, %6.2f x a real file's cost a byte (budget %.3f s: %s)",
              command.name, seconds, kRuns, seconds / (real_.per_byte() * size_), budget,
              verdict(seconds <= budget));
  if (traced && cost.peak_rss_kib) {
    std::printf("; peak %.1f MiB", static_cast<double>(*cost.peak_rss_kib) / 1024);
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

bool HostileCase::run() {
  dir_ = options_.work / shape_.key;
  input_ = dir_ / "input.d88";
  edited_ = dir_ / "edited";
  fresh_directory(dir_);
  if (!shape_.write(input_)) {
    std::fprintf(stderr, "cannot write %s\n", input_.c_str());
    return false;
  }
  size_ = static_cast<double>(fs::file_size(input_));
  std::printf("\n%s: D88 file %.1f MiB\n", shape_.title, size_ / kMiB);
  std::fflush(stdout);
  if (!prepare_edits()) return false;
  for (const Command& command : commands()) {
    if (!measure(command)) return false;
  }
  fs::remove_all(dir_);
  return true;
}

}  // namespace

bool run_hostile_cases(const Options& options, const RealCost& real) {
  std::printf(
      "\ncrafted inputs: every command, against %.0f x what extracting the real small-files file "
      "costs a byte (%.1f ns)\n",
      kTimesReal, real.per_byte() * 1e9);
  for (const HostileShape& shape : hostile_shapes()) {
    if (!HostileCase(options, shape, real).run()) return false;
  }
  return true;
}

}  // namespace bench
