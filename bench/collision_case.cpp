// talvenrode insert refusing files that collide: every slot of every disk names the same
// 256 bytes, each file edited to bytes of its own, so that every file is refused, in one
// line however many files it collides with, in time per file that stays as disks are added.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "disk/layout.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr int kSlots = 512;
constexpr int kDiskCounts[] = {1, 4, 16, 64};
constexpr double kTimePerFileSpread = 2.0;  // the most against the fewest disks

/// Writes the disks and their edited files into `dir`.
bool write_colliding(const fs::path& dir, int disks) {
  std::vector<d88test::Bytes> images;
  for (int disk = 0; disk < disks; ++disk) {
    d88test::GameDiskBuilder builder;
    builder.disk_number(static_cast<std::uint8_t>(disk + 1)).tracks(1);
    for (int slot = 0; slot < kSlots; ++slot) builder.entry(slot, 0, 0, 256);
    images.push_back(builder.build());
  }
  if (!d88test::write_file(dir / "game.d88", d88test::concat(images))) return false;
  for (int disk = 0; disk < disks; ++disk) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const fs::path path =
          dir / "edited" /
          talvenrode::output_path(talvenrode::Layout::kImageDirectories, disk, disk + 1, slot);
      fs::create_directories(path.parent_path());
      const auto seed = static_cast<std::uint32_t>(disk * kSlots + slot + 1);
      if (!d88test::write_file(path, d88test::pattern(256, seed))) return false;
    }
  }
  return true;
}

}  // namespace

bool run_collision_case(const Options& options) {
  const fs::path dir = options.work / "collisions";
  std::printf(
      "\ninsert refusing files that collide: every slot of every disk names the same 256 "
      "bytes\n");
  double first_per_file = 0;
  double worst_spread = 0;
  for (const int disks : kDiskCounts) {
    fresh_directory(dir);
    if (!write_colliding(dir, disks)) return false;
    Timings times;
    const std::vector<std::string> argv = {options.toolkit, "insert", "game.d88", "-n", "-C",
                                           "edited"};
    RunCost cost;
    for (int run = 0; run < kRuns; ++run) {
      if (!run_ok(argv, dir, dir, "insert", cost, {1}, false)) return false;
      times.add(cost);
    }
    const bool watched = run_ok(argv, dir, dir, "insert", cost, {1}, false, true);
    std::ifstream err(dir / "insert.err");
    long lines = 0;
    for (std::string line; std::getline(err, line);) ++lines;
    const long files = static_cast<long>(disks) * kSlots;
    const double per_file = times.median_wall() / static_cast<double>(files);
    if (first_per_file == 0) first_per_file = per_file;
    worst_spread = std::max(worst_spread, per_file / first_per_file);
    std::printf(
        "  %2d disks, %5ld files: %ld refusal lines (target %ld: %s), median %.3f s of %d "
        "runs, %.1f us a file, peak memory %.1f MiB\n",
        disks, files, lines - 1, files, verdict(lines - 1 == files), times.median_wall(), kRuns,
        per_file * 1e6,
        watched && cost.peak_rss_kib ? static_cast<double>(*cost.peak_rss_kib) / 1024 : -1.0);
  }
  std::printf("  time a file, most disks against one: %.2f x (target <= %.1f: %s)\n", worst_spread,
              kTimePerFileSpread, verdict(worst_spread <= kTimePerFileSpread));
  std::fflush(stdout);
  fs::remove_all(dir);
  return true;
}

}  // namespace bench
