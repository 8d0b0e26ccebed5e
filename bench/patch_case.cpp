// talvenrode patch on the small-files workload with every file edited in one byte:
// create from the two D88 files and from the edited files, and apply, each against
// talvenrode extract on the same D88 file; their memory against the two files' sizes; the
// patch's size, its actions against the reference encoder's; and the patches of one
// changed byte and of one moved file.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "game_patch/game_patch.h"
#include "patch/bps_decode.h"
#include "patch/bps_encode.h"
#include "patch/bps_reference_encode.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

// Upper limit, itself allowed, on the median wall time of create, create -C and apply, each
// divided by extract's median.
constexpr double kTimesExtract = 1.0;
constexpr double kMemoryTimesFiles = 3.0;  // of the two D88 files together
constexpr double kTimesReference = 1.10;   // the actions against the reference encoder's
constexpr std::size_t kFewDozenBytes = 64;
// Unlike the other limits this one is strict: a median of exactly 1.0 s misses it.
constexpr double kBombSeconds = 1.0;  // patch info and apply on the manifest bomb, each
constexpr int kBombFiles = 1'000'000;

bps::PatchInfo info_of(const Bytes& patch) {
  bps::PatchInfo info;
  bps::read_patch_info(patch.data(), patch.size(), info);
  return info;
}

/// Writes `bytes` at file offset `at` of `d88`, through the model's pieces `pieces`.
void write_through(Bytes& d88, const std::vector<talvenrode::Piece>& pieces,
                   const std::uint8_t* bytes) {
  // The bytes come from one contiguous buffer but may land in several places of the file, so the
  // source pointer moves on by each piece's length: pieces of 256 and 44 bytes take bytes 0 to 255
  // and 256 to 299. The buffer must hold the sum of the lengths.
  for (const talvenrode::Piece& piece : pieces) {
    std::copy_n(bytes, piece.length, d88.begin() + static_cast<std::ptrdiff_t>(piece.file_offset));
    bytes += piece.length;
  }
}

/// The byte of `offset` in the catalogue of `disk`, as the file holds it.
std::int64_t catalogue_byte(const talvenrode::GameDisk& disk, int offset) {
  // Walks the pieces, taking off the length of each one passed: with pieces of 256 bytes, offset
  // 300 becomes 44 in the second. An offset beyond the last piece gives -1. small_changes indexes
  // with the result directly, so the offsets it passes must lie within the catalogue.
  for (const talvenrode::Piece& piece : disk.catalogue_pieces()) {
    if (offset < piece.length) return piece.file_offset + offset;
    offset -= piece.length;
  }
  return -1;
}

/// `d88` with the byte in the middle of one file changed (`one_byte`), and with one file
/// moved into the free bytes at the end of its disk (`moved`); false if no file fits there.
bool small_changes(const Bytes& d88, Bytes& one_byte, Bytes& moved) {
  // The disks are modelled from d88 itself, which stays as it is, while the edits go to the two
  // copies, so file offsets found in the model hold in both.
  d88::D88File file;
  file.open_memory(d88.data(), d88.size());
  const talvenrode::ImageBounds bounds(file);
  one_byte = d88;
  moved = d88;
  bool changed = false;
  for (int i = 0; i < file.image_count() && !changed; ++i) {
    talvenrode::ImageInfo info;
    talvenrode::GameDisk disk;
    if (talvenrode::read_image(file, i, info) != 0 || disk.build(file, info, bounds) != 0) {
      return false;
    }
    // The highest end of any slot's room, whatever order the slots come in. Gaps between files lie
    // below it and are not considered.
    talvenrode::Position tail = 0;  // where the free bytes at the end of the disk start
    for (const talvenrode::SlotModel& slot : disk.slots()) {
      tail = std::max(tail, slot.begin() + slot.room);
    }
    const talvenrode::Position end = talvenrode::position_of(78, 0);
    for (const talvenrode::SlotModel& slot : disk.slots()) {
      // A file qualifies by its whole room, not its size: with 1000 bytes left, one of 990 bytes
      // whose room is 1024 is passed over.
      if (slot.room > end - tail) continue;
      const talvenrode::RunCheck run =
          disk.check_write(talvenrode::track_of(tail), tail, slot.entry.size);
      // Enough distance is not sufficient: the run must also pass check_write. On refusal the next
      // file is tried.
      if (!run.ok()) continue;
      Bytes bytes(static_cast<std::size_t>(slot.entry.size));
      if (!disk.read_file(file, slot, bytes.data())) return false;
      // The old copy of the file stays where it was, so moved differs from d88 in the newly
      // written bytes and the catalogue entry.
      write_through(moved, run.pieces, bytes.data());
      const int entry = talvenrode::entry_offset(slot.slot);
      // The entry's first two bytes give the start as a track and a unit within it: a tail three
      // units into track 40 is stored as 40, then 3. Each byte is looked up by itself, since
      // neighbours in the catalogue may fall in different pieces.
      moved[static_cast<std::size_t>(catalogue_byte(disk, entry))] =
          static_cast<std::uint8_t>(talvenrode::track_of(tail));
      moved[static_cast<std::size_t>(catalogue_byte(disk, entry + 1))] =
          static_cast<std::uint8_t>(tail % talvenrode::kTrackDataSize / talvenrode::kUnit);
      const std::vector<talvenrode::Piece> pieces(disk.pieces(slot).begin(),
                                                  disk.pieces(slot).end());
      // This is the middle of the file's first piece, byte 128 of a piece of 256. Flipping all
      // eight bits ensures that the byte differs whatever it was.
      one_byte[static_cast<std::size_t>(pieces.front().file_offset + pieces.front().length / 2)] ^=
          0xFF;
      changed = true;
      break;
    }
  }
  return changed;
}

// Runs the case in one working directory. prepare makes the D88 files, the edited files and the
// patch that the later steps read, so it must come first; alternate_runs then collects the timings
// that run prints, and the print methods take memory and sizes from the same inputs. A missed
// target is printed and fails nothing, whereas a failed preparation, timed run or manifest bomb
// makes run return false and leaves the directory in place.
class PatchCase {
 public:
  explicit PatchCase(const Options& options) : options_(options) {}

  bool run();

 private:
  // The streams go to dir_ and not to the run directory, so emptying that one between runs leaves
  // them alone.
  bool toolkit(const std::vector<std::string>& args, const std::string& name, RunCost& cost,
               bool watch_memory = false) {
    return run_toolkit(options_, args, dir_, name, cost, watch_memory);
  }
  std::vector<std::string> create_args(const fs::path& patch) const {
    return {"patch", "create", paths_.d88.string(), modified_.string(), "-o", patch.string()};
  }
  std::vector<std::string> create_c_args(const fs::path& patch) const {
    return {"patch", "create", paths_.d88.string(), "-C", edited_.string(), "-o", patch.string()};
  }
  // Reads the patch that prepare made, so a timed apply does not depend on which create ran before
  // it.
  std::vector<std::string> apply_args(const fs::path& out) const {
    return {"patch", "apply", paths_.d88.string(), patch_.string(), "-o", out.string()};
  }
  bool prepare();
  bool alternate_runs();
  void print_memory();
  void print_sizes();
  void print_small_changes();
  bool run_manifest_bomb();

  const Options& options_;
  fs::path dir_, edited_, modified_, patch_;
  WorkloadPaths paths_;
  WorkloadFacts facts_;
  std::uint64_t edited_bytes_ = 0;
  // One sample per round for each command; alternate_runs also takes a wall list of length one as
  // the sign of a command's first run.
  Timings extract_times_, create_times_, create_c_times_, apply_times_;
};

// Each step feeds the next: extract fills edited_, the edit changes those files, insert puts them
// back as modified_, and create makes patch_ from the two D88 files. The && chain stops at the
// first that fails.
bool PatchCase::prepare() {
  dir_ = options_.work / "patch";
  edited_ = dir_ / "edited";
  modified_ = dir_ / "modified.d88";
  patch_ = dir_ / "every-file.bps";
  fresh_directory(dir_);
  if (!write_workload(kSmallFiles, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  RunCost cost;
  return toolkit({"extract", paths_.d88.string(), "-C", edited_.string()}, "extract", cost) &&
         edit_every_file(edited_, edited_bytes_) &&
         toolkit({"insert", paths_.d88.string(), "-C", edited_.string(), "-o", modified_.string()},
                 "insert", cost) &&
         toolkit(create_args(patch_), "create", cost);
}

bool PatchCase::alternate_runs() {
  const fs::path run_dir = dir_ / "run";
  const Bytes modified = d88test::read_file(modified_);
  for (int run = 0; run < options_.runs; ++run) {
    // Each goes first in every fourth round, so none always meets a warmer cache.
    for (int turn = 0; turn < 4; ++turn) {
      fresh_settled_directory(run_dir);
      RunCost cost;
      // Round 0 goes extract, create, create -C, apply; round 1 starts at create and ends with
      // extract; round 4 is like round 0 again.
      switch ((run + turn) % 4) {
        case 0:
          if (!toolkit({"extract", paths_.d88.string(), "-C", run_dir.string()}, "extract", cost)) {
            return false;
          }
          extract_times_.add(cost);
          break;
        case 1:
          if (!toolkit(create_args(run_dir / "p.bps"), "create", cost)) return false;
          create_times_.add(cost);
          break;
        case 2:
          if (!toolkit(create_c_args(run_dir / "p.bps"), "create-C", cost)) return false;
          create_c_times_.add(cost);
          // The sample has just been added, so a size of one means the first run. The comparison
          // covers that run alone, outside its measured time.
          if (create_c_times_.wall.size() == 1 &&
              d88test::read_file(run_dir / "p.bps") != d88test::read_file(patch_)) {
            std::fprintf(stderr, "create -C made another patch than create from the two files\n");
            return false;
          }
          break;
        default:
          if (!toolkit(apply_args(run_dir / "out.d88"), "apply", cost)) return false;
          apply_times_.add(cost);
          // Closes the circle: applying patch_ to the original must give the file that insert
          // made.
          if (apply_times_.wall.size() == 1 &&
              d88test::read_file(run_dir / "out.d88") != modified) {
            std::fprintf(stderr, "apply made another file than %s\n", modified_.c_str());
            return false;
          }
      }
    }
  }
  fs::remove_all(run_dir);
  return true;
}

// Measures in runs of its own, since watching memory has the child traced and its times would not
// compare with the others.
void PatchCase::print_memory() {
  // The modified file is counted at the original's size: for a D88 file of 10 MiB this is 20 MiB,
  // and the limit is 60 MiB.
  const double files_mib = 2 * static_cast<double>(facts_.d88_size) / kMiB;
  const fs::path run_dir = dir_ / "run";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } runs[] = {{"create", create_args(run_dir / "p.bps")},
              {"create -C", create_c_args(run_dir / "p.bps")},
              {"apply", apply_args(run_dir / "out.d88")}};
  for (const auto& r : runs) {
    fresh_directory(run_dir);
    RunCost cost;
    if (!toolkit(r.args, "memory", cost, true) || !cost.peak_rss_kib) {
      std::printf("  peak resident memory of %s: not measurable here\n", r.name);
      continue;
    }
    const double mib = static_cast<double>(*cost.peak_rss_kib) / 1024;
    std::printf(
        "  peak resident memory of %-9s %.1f MiB = %.2f x the two D88 files (target <= %.1f: "
        "%s)\n",
        r.name, mib, mib / files_mib, kMemoryTimesFiles,
        verdict(mib <= kMemoryTimesFiles * files_mib));
  }
  fs::remove_all(run_dir);
}

void PatchCase::print_sizes() {
  const Bytes patch = d88test::read_file(patch_);
  const bps::PatchInfo info = info_of(patch);
  const Bytes source = d88test::read_file(paths_.d88);
  const Bytes target = d88test::read_file(modified_);
  Bytes reference;
  bps::create_reference_patch(source.data(), source.size(), target.data(), target.size(), "",
                              reference);
  const std::size_t reference_actions = info_of(reference).actions_size;
  // A reference without actions would mean dividing by zero, so the ratio is then set to 1.0,
  // which meets the target.
  const double ratio = reference_actions == 0 ? 1.0
                                              : static_cast<double>(info.actions_size) /
                                                    static_cast<double>(reference_actions);
  std::printf("  patch: %zu bytes: %zu of manifest, %zu of actions\n", patch.size(),
              info.metadata.size(), info.actions_size);
  std::printf("  actions / the reference encoder's (%zu bytes): %.3f (target <= %.2f: %s)\n",
              reference_actions, ratio, kTimesReference, verdict(ratio <= kTimesReference));
}

void PatchCase::print_small_changes() {
  const Bytes source = d88test::read_file(paths_.d88);
  Bytes one_byte, moved;
  // Without a pair of changed files there is nothing to measure, so this part is skipped and the
  // case goes on.
  if (!small_changes(source, one_byte, moved)) {
    std::printf("  small changes: no file fits the free bytes of any disk\n");
    return;
  }
  const struct {
    const char* name;
    const Bytes& target;
  } pairs[] = {{"one byte of one file changed", one_byte}, {"one file moved", moved}};
  for (const auto& pair : pairs) {
    talvenrode::MadePatch made;
    talvenrode::make_game_patch(source.data(), source.size(), pair.target.data(),
                                pair.target.size(), made);
    const std::size_t actions = info_of(made.patch).actions_size;
    std::printf("  %s: %zu bytes of actions (target <= %zu: %s), %zu of manifest\n", pair.name,
                actions, kFewDozenBytes, verdict(actions <= kFewDozenBytes), made.metadata_size);
  }
}

/// The patch of every edited file with, as its metadata, a manifest's start and then a
/// million files: 55 MB that no disk could need, which info and apply set aside unread.
bool PatchCase::run_manifest_bomb() {
  const Bytes source = d88test::read_file(paths_.d88);
  const Bytes target = d88test::read_file(modified_);
  talvenrode::MadePatch made;
  talvenrode::make_game_patch(source.data(), source.size(), target.data(), target.size(), made);
  std::string bomb = talvenrode::manifest_text(made.manifest);
  // The searched text is 9 characters long, so this keeps everything through the opening bracket
  // and drops the real entries and what follows them.
  bomb.erase(bomb.find("\"files\":[") + 9);
  for (int i = 0; i < kBombFiles; ++i) {
    // Each entry is 53 bytes, with a comma before all but the first: a million come to 53,999,999
    // bytes.
    bomb += std::string(i == 0 ? "" : ",") +
            "{\"image\":0,\"slot\":10,\"name\":\"FILE000A\",\"before\":null}";
  }
  bomb += "]}";
  Bytes patch;
  // The actions still lead from source to target, so the output of apply can be checked although
  // the manifest is set aside.
  if (!bps::create_patch(source.data(), source.size(), target.data(), target.size(), bomb, patch)) {
    std::fprintf(stderr, "cannot make the patch of the manifest bomb\n");
    return false;
  }
  const fs::path bomb_patch = dir_ / "bomb.bps";
  d88test::write_file(bomb_patch, patch);
  std::printf("  manifest bomb: %.1f MB of manifest listing %d files, patch of %.1f MiB\n",
              static_cast<double>(bomb.size()) / 1e6, kBombFiles,
              static_cast<double>(patch.size()) / kMiB);
  const fs::path out = dir_ / "bomb.d88";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } runs[] = {{"patch info", {"patch", "info", bomb_patch.string()}},
              {"patch apply",
               {"patch", "apply", paths_.d88.string(), bomb_patch.string(), "-o", out.string()}}};
  for (const auto& r : runs) {
    // run_ok takes the whole command, program first. It is called directly because toolkit would
    // count the warning as a failure.
    std::vector<std::string> argv = {options_.toolkit};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    Timings times;
    RunCost cost;
    // Its warning that the manifest is set aside is on standard error.
    for (int run = 0; run < options_.runs; ++run) {
      if (!run_ok(argv, dir_, dir_, "bomb", cost, {0}, false)) return false;
      times.add(cost);
    }
    // One more run, traced for its peak memory. It overwrites cost and is not added to times, so
    // the median stays that of the plain runs.
    if (!run_ok(argv, dir_, dir_, "bomb", cost, {0}, false, true)) return false;
    const double seconds = times.median_wall();
    std::printf("  %-11s on the manifest bomb: median %.3f s (target < %.1f: %s), peak %s\n",
                r.name, seconds, kBombSeconds, verdict(seconds < kBombSeconds),
                cost.peak_rss_kib ? (std::to_string(*cost.peak_rss_kib / 1024) + " MiB").c_str()
                                  : "not measurable here");
  }
  // The traced apply wrote this file last, as apply comes second in the list.
  if (d88test::read_file(out) != target) {
    std::fprintf(stderr, "apply of the manifest bomb made another file than %s\n",
                 modified_.c_str());
    return false;
  }
  return true;
}

bool PatchCase::run() {
  if (!prepare()) return false;
  std::printf(
      "\npatch: %s, all %llu files edited in one byte, D88 file %.1f MiB: create from the two D88 "
      "files, create -C from the edited files, apply\n",
      kSmallFiles.title, static_cast<unsigned long long>(facts_.file_count),
      static_cast<double>(facts_.d88_size) / kMiB);
  std::fflush(stdout);
  if (!alternate_runs()) return false;
  extract_times_.print("extract");
  create_times_.print("create");
  create_c_times_.print("create -C");
  apply_times_.print("apply");
  // Common divisor of the three ratios: 1.2 s for create against 1.5 s for extract prints 0.800
  // and meets the target.
  const double extract = extract_times_.median_wall();
  for (const auto& [name, times] :
       {std::pair<const char*, const Timings*>{"create", &create_times_},
        {"create -C", &create_c_times_},
        {"apply", &apply_times_}}) {
    const double ratio = times->median_wall() / extract;
    std::printf("  wall-time ratio of the medians, %s / extract: %.3f (target <= %.2f: %s)\n", name,
                ratio, kTimesExtract, verdict(ratio <= kTimesExtract));
  }
  print_memory();
  print_sizes();
  print_small_changes();
  if (!run_manifest_bomb()) return false;
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

}  // namespace

bool run_patch_case(const Options& options) { return PatchCase(options).run(); }

}  // namespace bench
