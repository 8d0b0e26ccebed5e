// The BPS codec's benchmark: create_patch and apply_patch on pairs of files, against the
// reference encoder, the yardstick whose suffix array finds the longest match at every
// position.
//
//   talvenrode-bench-bps --work DIR [SOURCE TARGET]
//
// Without files it builds the 64-disk small-files workload (bench/workload.h) and, as
// targets, that D88 file with every file of every disk edited in one byte (put back as
// `talvenrode insert` would), with one byte changed, with a block moved, and with blocks
// inserted, deleted and moved all over; and a text with edits. For each pair it prints
// the median times of encoding and decoding, their peak memory above the inputs, the
// sizes of both encoders' patches and of their actions (the patch less header, metadata
// and trailer), and their ratio, each figure beside its target where it has one. The exit
// status is 1 only when something went wrong, such as a patch that does not apply back.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"
#include "insert/insert_plan.h"
#include "patch/bps_decode.h"
#include "patch/bps_encode.h"
#include "patch/bps_reference_encode.h"
#include "testing/image_builder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRuns = 5;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kRatioTarget = 1.10;        // actions / the reference's actions
constexpr double kEveryFileSeconds = 0.5;    // "well under a second"
constexpr double kMemoryPerInputByte = 3.0;  // of source and target together
constexpr std::size_t kFewDozenBytes = 64;   // of actions for one changed byte or block

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// ---- Memory ---------------------------------------------------------------------------------

/// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

/// Runs `work` once and returns the peak resident memory it added, in MiB, or a negative
/// number. Writing 5 to clear_refs sets the high-water mark back to what is resident now;
/// main has malloc hand large blocks back when they are freed, so that what an earlier
/// run freed does not count as resident before this one.
double peak_memory_mib(const std::function<void()>& work) {
  malloc_trim(0);
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) return -1;
  }
  const long before = status_kib("VmRSS");
  work();
  const long peak = status_kib("VmHWM");
  if (before < 0 || peak < 0) return -1;
  return static_cast<double>(peak - before) / 1024;
}

// ---- Timing ---------------------------------------------------------------------------------

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median_seconds(const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(seconds_of(work));
  return median(times);
}

// ---- One pair -------------------------------------------------------------------------------

struct Limits {
  double encode_seconds = 0;  // 0: no target
  bool memory = false;
  std::size_t actions_bytes = 0;  // 0: no target
};

std::size_t actions_size(const Bytes& patch) {
  bps::PatchInfo info;
  bps::read_patch_info(patch.data(), patch.size(), info);
  return info.actions_size;
}

bool applies_back(const Bytes& patch, const Bytes& source, const Bytes& target, const char* who) {
  const bps::ApplyResult result =
      bps::apply_patch(patch.data(), patch.size(), source.data(), source.size());
  if (result.ok() && result.target == target) return true;
  std::fprintf(stderr, "the %s patch does not apply back (fault %d)\n", who,
               static_cast<int>(result.fault.kind));
  return false;
}

/// Prints the figures of one pair; false if a patch does not apply back.
bool bench_pair(const std::string& title, const Bytes& source, const Bytes& target,
                const Limits& limits) {
  std::printf("\n%s: %zu bytes to %zu (%.1f MiB to %.1f MiB)\n", title.c_str(), source.size(),
              target.size(), static_cast<double>(source.size()) / kMiB,
              static_cast<double>(target.size()) / kMiB);
  std::fflush(stdout);
  Bytes patch;
  const auto encode = [&] {
    bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", patch);
  };
  const double encode_seconds = median_seconds(encode);
  const double encode_mib = peak_memory_mib(encode);
  if (!applies_back(patch, source, target, "production")) return false;
  const auto decode = [&] {
    bps::apply_patch(patch.data(), patch.size(), source.data(), source.size());
  };
  const double decode_seconds = median_seconds(decode);
  const double decode_mib = peak_memory_mib(decode);

  Bytes reference;
  const double reference_seconds = seconds_of([&] {
    bps::create_reference_patch(source.data(), source.size(), target.data(), target.size(), "",
                                reference);
  });
  if (!applies_back(reference, source, target, "reference")) return false;

  std::printf("  encode: median %.3f s of %d", encode_seconds, kRuns);
  if (limits.encode_seconds > 0) {
    std::printf(" (target < %.2f s: %s)", limits.encode_seconds,
                verdict(encode_seconds < limits.encode_seconds));
  }
  const double inputs_mib = static_cast<double>(source.size() + target.size()) / kMiB;
  if (encode_mib < 0) {
    std::printf("; peak memory not measurable here\n");
  } else {
    std::printf("; peak memory above the inputs %.1f MiB", encode_mib);
    if (limits.memory && inputs_mib > 0) {
      const double per_byte = encode_mib / inputs_mib;
      std::printf(" = %.2f x source and target (target <= %.0f: %s)", per_byte, kMemoryPerInputByte,
                  verdict(per_byte <= kMemoryPerInputByte));
    }
    std::printf("\n");
  }
  std::printf("  decode: median %.3f s of %d; peak memory above the inputs %.1f MiB\n",
              decode_seconds, kRuns, decode_mib);
  const std::size_t actions = actions_size(patch);
  const std::size_t reference_actions = actions_size(reference);
  std::printf("  patch: %zu bytes, %zu of actions", patch.size(), actions);
  if (limits.actions_bytes > 0) {
    std::printf(" (target <= %zu: %s)", limits.actions_bytes,
                verdict(actions <= limits.actions_bytes));
  }
  std::printf("\n  reference patch: %zu bytes, %zu of actions, made in %.1f s\n", reference.size(),
              reference_actions, reference_seconds);
  const double ratio = reference_actions == 0
                           ? (actions == 0 ? 1.0 : 99.0)
                           : static_cast<double>(actions) / static_cast<double>(reference_actions);
  std::printf("  actions / the reference's: %.3f (target <= %.2f: %s)\n", ratio, kRatioTarget,
              verdict(ratio <= kRatioTarget));
  std::fflush(stdout);
  return true;
}

// ---- The pairs ------------------------------------------------------------------------------

/// `original` with the byte in the middle of every file of every disk of the game flipped, put
/// back as `talvenrode insert` puts edited files back; false if insert refuses.
bool edit_every_file(const Bytes& original, Bytes& edited, std::size_t& files) {
  d88::D88File d88;
  if (!d88.open_memory(original.data(), original.size())) return false;
  talvenrode::MemoryEdits edits;
  const talvenrode::ImageBounds bounds(d88);
  std::vector<std::uint8_t> bytes(talvenrode::kMaxFileSize);
  for (int image = 0; image < d88.image_count(); ++image) {
    talvenrode::ImageInfo info;
    if (talvenrode::read_image(d88, image, info) != 0 || !info.is_game_disk()) continue;
    talvenrode::GameDisk model;
    if (model.build(d88, info, bounds) != 0) return false;
    for (const talvenrode::SlotModel& slot : model.slots()) {
      if (!slot.read.written || !model.read_file(d88, slot, bytes.data())) continue;
      Bytes edit(bytes.begin(), bytes.begin() + slot.read.size);
      edit[edit.size() / 2] ^= 0xFF;
      edits.files[talvenrode::output_path(talvenrode::Layout::kImageDirectories, image,
                                          model.disk_number(), slot.slot)] = std::move(edit);
    }
  }
  edited = original;
  d88::D88File planned;
  planned.open_memory(edited.data(), edited.size());
  const talvenrode::InsertPlan plan =
      talvenrode::plan_insert(planned, edited, edits, talvenrode::InsertOptions{});
  if (!plan.ok()) return false;
  files = plan.changes.size();
  return true;
}

Bytes with_block_moved(const Bytes& bytes, std::size_t from, std::size_t to, std::size_t size) {
  Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(from));
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from + size),
             bytes.begin() + static_cast<std::ptrdiff_t>(to + size));
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
             bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(to + size), bytes.end());
  return out;
}

/// `bytes` with `count` edits at random places: bytes inserted, deleted, or a block of up
/// to 4 KiB moved elsewhere.
Bytes shuffled(Bytes bytes, int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (int e = 0; e < count && !bytes.empty(); ++e) {
    const std::size_t at = random() % bytes.size();
    const auto it = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    const std::size_t length = std::min<std::size_t>(1 + random() % 64, bytes.size() - at);
    switch (random() % 3) {
      case 0: {
        Bytes inserted(length);
        for (std::uint8_t& b : inserted) b = static_cast<std::uint8_t>(random());
        bytes.insert(it, inserted.begin(), inserted.end());
        break;
      }
      case 1:
        bytes.erase(it, it + static_cast<std::ptrdiff_t>(length));
        break;
      default: {
        const std::size_t size = std::min<std::size_t>(1 + random() % 4096, bytes.size() - at);
        const Bytes block(it, it + static_cast<std::ptrdiff_t>(size));
        bytes.erase(it, it + static_cast<std::ptrdiff_t>(size));
        const std::size_t to = bytes.empty() ? 0 : random() % bytes.size();
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(to), block.begin(), block.end());
      }
    }
  }
  return bytes;
}

/// Text of words with the repeats real text has, and an edited copy: words replaced,
/// lines inserted and deleted.
void text_pair(std::size_t size, Bytes& source, Bytes& target) {
  static const char* const kWords[] = {
      "the ",   "castle ", "of ",   "winter ", "gate ",  "opens ", "when ",    "night ",
      "falls ", "and ",    "a ",    "knight ", "rides ", "north",  ". ",       "\n",
      "snow ",  "covers ", "road ", "to ",     "old ",   "tower ", "lantern ", "burns "};
  constexpr std::size_t kCount = sizeof kWords / sizeof *kWords;
  std::mt19937 random(42);
  std::string text;
  while (text.size() < size) text += kWords[random() % kCount];
  source.assign(text.begin(), text.end());
  std::string edited;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end + 1 - start);
    const unsigned roll = random() % 20;
    if (roll == 0) continue;  // deleted
    if (roll == 1) edited += "a new line of the translation\n";
    if (roll < 5) {
      const std::size_t at = line.find("the ");
      if (at != std::string::npos) line.replace(at, 4, "this ");
    }
    edited += line;
  }
  edited += text.substr(start);
  target.assign(edited.begin(), edited.end());
}

bool bench_workload(const fs::path& work) {
  bench::WorkloadPaths paths;
  bench::WorkloadFacts facts;
  fs::remove_all(work);
  fs::create_directories(work);
  if (!bench::write_workload(bench::kSmallFiles, work, paths, facts)) {
    std::fprintf(stderr, "cannot write the workload into %s\n", work.c_str());
    return false;
  }
  const Bytes d88 = d88test::read_file(paths.d88);
  fs::remove_all(work);
  Bytes every_file;
  std::size_t files = 0;
  if (!edit_every_file(d88, every_file, files)) {
    std::fprintf(stderr, "insert refused the edited files\n");
    return false;
  }
  std::printf("workload: %s, %d disks, %llu files, D88 file %.1f MiB\n", bench::kSmallFiles.title,
              bench::kDisksPerFile, static_cast<unsigned long long>(facts.file_count),
              static_cast<double>(d88.size()) / kMiB);

  Limits every_file_limits;
  every_file_limits.encode_seconds = kEveryFileSeconds;
  every_file_limits.memory = true;
  if (!bench_pair("every file edited in one byte (" + std::to_string(files) + " files)", d88,
                  every_file, every_file_limits)) {
    return false;
  }
  Bytes one_byte = d88;
  one_byte[d88.size() / 3] ^= 0xFF;
  Limits few_bytes;
  few_bytes.actions_bytes = kFewDozenBytes;
  if (!bench_pair("one byte changed", d88, one_byte, few_bytes)) return false;
  if (!bench_pair("a 64 KiB block moved 8 MiB on", d88,
                  with_block_moved(d88, 4 << 20, 12 << 20, 64 * 1024), few_bytes)) {
    return false;
  }
  Limits none;
  if (!bench_pair("1,000 insertions, deletions and moved blocks", d88, shuffled(d88, 1000, 7),
                  none)) {
    return false;
  }
  Bytes text_source;
  Bytes text_target;
  text_pair(4 << 20, text_source, text_target);
  return bench_pair("text with lines edited, inserted and deleted", text_source, text_target, none);
}

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold: glibc would otherwise raise it to the largest block freed and keep
  // such blocks in its heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  fs::path work;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--work" && i + 1 < argc) {
      work = fs::absolute(argv[++i]);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 0 && files.size() != 2) work.clear();
  if (work.empty() && files.size() != 2) {
    std::fprintf(stderr, "Usage: %s --work DIR [SOURCE TARGET]\n",
                 argc > 0 ? argv[0] : "talvenrode-bench-bps");
    return 2;
  }
  std::printf("machine: %ld processors (nproc)\n", sysconf(_SC_NPROCESSORS_ONLN));
  if (files.size() == 2) {
    const Bytes source = d88test::read_file(files[0]);
    const Bytes target = d88test::read_file(files[1]);
    return bench_pair(files[0] + " to " + files[1], source, target, Limits{}) ? 0 : 1;
  }
  return bench_workload(work) ? 0 : 1;
}
