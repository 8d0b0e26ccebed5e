// talvenrode text on the small-files workload with a Shift_JIS string written into every
// file: text dump of every file against talvenrode extract of the same D88 file, and text
// insert of the script with every entry edited against talvenrode insert of the same
// files, edited alike.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

// Upper limits, themselves allowed, on two ratios of median wall times: text dump against extract,
// and text insert against insert.
constexpr double kTimesExtract = 2.0;
constexpr double kTimesInsert = 2.0;

// タルヴェンローデへようこそ。, 28 bytes of Shift_JIS, written at this offset of every file
// after a 0xFF and before a 0x00.
constexpr char kString[] =
    "\x83^\x83\x8B\x83\x94\x83"
    "F\x83\x93\x83\x8D\x81[\x83"
    "f\x82\xD6\x82\xE6\x82\xA4\x82\xB1\x82\xBB\x81"
    "B";
constexpr std::size_t kAt = 16;

/// Writes the string into every file below `root`; `count` gets how many.
bool write_text_into_files(const fs::path& root, std::uint64_t& count) {
  const std::string text = kString;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    Bytes file = d88test::read_file(entry.path());
    // The file must reach as far as the 0x00: 16 + 28 + 1 = 45 bytes. One shorter file ends the
    // walk with false, leaving the files before it already changed.
    if (file.size() < kAt + text.size() + 1) return false;
    // Offset 15 gets the 0xFF, 16 to 43 the string and 44 the 0x00, so the string is bounded on
    // both sides whatever the file held there.
    file[kAt - 1] = 0xFF;
    std::copy(text.begin(), text.end(), file.begin() + kAt);
    file[kAt + text.size()] = 0x00;
    if (!d88test::write_file(entry.path(), file)) return false;
    ++count;
  }
  return true;
}

/// `script` with the text of every entry made ゆき; `entries` gets how many.
std::string edit_every_entry(const std::string& script, std::uint64_t& entries) {
  // Keeps the first line and every line starting with <@ and a space, and drops all others, so an
  // old text of several lines also becomes one. A script of a first line and two entries comes out
  // as five lines, with entries raised by 2.
  std::istringstream in(script);
  std::string line, edited;
  bool first = true;
  while (std::getline(in, line)) {
    if (first || line.compare(0, 3, "<@ ") == 0) {
      edited += line + "\n";
      // The first line stands before the entries, so it gets no text and is not counted.
      if (!first) {
        // Written as UTF-8, 6 bytes here; the same two characters take 4 in Shift_JIS, fewer than
        // the 28 of the string written into each file.
        edited += "\xE3\x82\x86\xE3\x81\x8D\n";  // ゆき
        ++entries;
      }
      first = false;
    }
  }
  return edited;
}

// Holds the inputs and timings of the case. prepare must come first: it leaves text_d88_, the
// edited script and the edited files, which alternate_runs feeds to the timed commands, and run
// prints the ratios last. A failed step makes run return false with the directory kept; a missed
// target is just printed.
class TextCase {
 public:
  explicit TextCase(const Options& options) : options_(options) {}
  bool run();

 private:
  bool toolkit(const std::vector<std::string>& args, const std::string& name, RunCost& cost) {
    return run_toolkit(options_, args, dir_, name, cost);
  }
  bool prepare();
  bool alternate_runs();

  const Options& options_;
  fs::path dir_, text_d88_, script_, edited_;
  WorkloadPaths paths_;
  WorkloadFacts facts_;
  std::uint64_t files_with_text_ = 0, entries_ = 0, edited_entries_ = 0;
  Timings extract_times_, dump_times_, insert_times_, text_insert_times_;
};

bool TextCase::prepare() {
  dir_ = options_.work / "text";
  text_d88_ = dir_ / "text.d88";
  script_ = dir_ / "edited.txt";
  edited_ = dir_ / "edited";
  fresh_directory(dir_);
  if (!write_workload(kSmallFiles, dir_, paths_, facts_)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir_.c_str());
    return false;
  }
  RunCost cost;
  const fs::path files = dir_ / "files";
  // The strings have to be on the disks before text dump can find them, so the files are
  // extracted, changed and inserted again first. From then on the commands work on text_d88_, not
  // on the workload's own file.
  if (!toolkit({"extract", paths_.d88.string(), "-C", files.string()}, "extract", cost) ||
      !write_text_into_files(files, files_with_text_) ||
      !toolkit({"insert", paths_.d88.string(), "-C", files.string(), "-o", text_d88_.string()},
               "insert", cost) ||
      !toolkit({"text", "dump", text_d88_.string(), "-o", (dir_ / "dumped.txt").string()}, "dump",
               cost)) {
    return false;
  }
  fs::remove_all(files);
  const Bytes dumped = d88test::read_file(dir_ / "dumped.txt");
  const std::string script =
      edit_every_entry(std::string(dumped.begin(), dumped.end()), edited_entries_);
  entries_ = edited_entries_;
  if (!d88test::write_file(script_, Bytes(script.begin(), script.end()))) return false;
  // The same files edited alike, for insert: what text insert makes, extracted.
  const fs::path made = dir_ / "made.d88";
  // Extracting what text insert made gives insert the files for the same edit, so both timed
  // commands are to arrive at made.d88 by different ways.
  return toolkit({"text", "insert", text_d88_.string(), script_.string(), "-o", made.string()},
                 "text-insert", cost) &&
         toolkit({"extract", made.string(), "-C", edited_.string()}, "extract", cost);
}

bool TextCase::alternate_runs() {
  const fs::path run_dir = dir_ / "run";
  const Bytes made = d88test::read_file(dir_ / "made.d88");
  for (int run = 0; run < options_.runs; ++run) {
    for (int turn = 0; turn < 4; ++turn) {
      fresh_settled_directory(run_dir);
      RunCost cost;
      // The starting command moves on by one each round: round 1 runs text dump, insert, text
      // insert and then extract.
      switch ((run + turn) % 4) {
        case 0:
          if (!toolkit({"extract", text_d88_.string(), "-C", run_dir.string()}, "extract", cost)) {
            return false;
          }
          extract_times_.add(cost);
          break;
        case 1:
          if (!toolkit({"text", "dump", text_d88_.string(), "-o", (run_dir / "s.txt").string()},
                       "dump", cost)) {
            return false;
          }
          dump_times_.add(cost);
          break;
        case 2:
          if (!toolkit({"insert", text_d88_.string(), "-C", edited_.string(), "-o",
                        (run_dir / "out.d88").string()},
                       "insert", cost)) {
            return false;
          }
          insert_times_.add(cost);
          // Checked on the first insert alone, when its first sample has just been added. Text
          // insert has no such check here, as made.d88 is its own output from prepare.
          if (insert_times_.wall.size() == 1 && d88test::read_file(run_dir / "out.d88") != made) {
            std::fprintf(stderr, "insert made another file than text insert\n");
            return false;
          }
          break;
        default:
          if (!toolkit({"text", "insert", text_d88_.string(), script_.string(), "-o",
                        (run_dir / "out.d88").string()},
                       "text-insert", cost)) {
            return false;
          }
          text_insert_times_.add(cost);
      }
    }
  }
  fs::remove_all(run_dir);
  return true;
}

bool TextCase::run() {
  if (!prepare()) return false;
  // sizeof kString is 29 with the literal's closing zero, so 28 is the string and 29 the string
  // with its 0x00: a thousand files would print 28.3 KiB.
  std::printf(
      "\ntext: %s, D88 file %.1f MiB, a string of %zu bytes and its 0x00 written into each of "
      "its %llu files (%.1f KiB of text): text dump of every file, %llu entries, against "
      "extract; text insert of every entry edited against insert of the same files\n",
      kSmallFiles.title, static_cast<double>(facts_.d88_size) / kMiB, sizeof kString - 1,
      static_cast<unsigned long long>(files_with_text_),
      static_cast<double>(files_with_text_ * sizeof kString) / 1024,
      static_cast<unsigned long long>(entries_));
  std::fflush(stdout);
  if (!alternate_runs()) return false;
  extract_times_.print("extract");
  dump_times_.print("text dump");
  insert_times_.print("insert");
  text_insert_times_.print("text insert");
  // The two ratios have different divisors. A dump of 0.3 s against an extract of 0.2 s prints
  // 1.500 and meets the target.
  const double dump = dump_times_.median_wall() / extract_times_.median_wall();
  const double insert = text_insert_times_.median_wall() / insert_times_.median_wall();
  std::printf("  wall-time ratio of the medians, text dump / extract: %.3f (target <= %.2f: %s)\n",
              dump, kTimesExtract, verdict(dump <= kTimesExtract));
  std::printf("  wall-time ratio of the medians, text insert / insert: %.3f (target <= %.2f: %s)\n",
              insert, kTimesInsert, verdict(insert <= kTimesInsert));
  std::fflush(stdout);
  fs::remove_all(dir_);
  return true;
}

}  // namespace

bool run_text_case(const Options& options) { return TextCase(options).run(); }

}  // namespace bench
