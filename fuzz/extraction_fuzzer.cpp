// Fuzz target: the whole extraction run, as the command makes it, on the input taken as a
// D88 file, in an empty directory. Beyond what the sanitizers catch, every run must keep
// what the tool promises for any input: in an empty directory it succeeds, it writes
// nothing but image directories and slot files below it, and every file and every line
// on standard error agrees with the slot lines on standard output.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_file.h"
#include "extract/extraction.h"
#include "extract/messages.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scratch.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

// Byte 0x19 of the first image header is reserved and never read; its low bit picks flat
// mode (-d), so one corpus drives both ways of laying out the output.
constexpr std::size_t kModeByte = 0x19;

struct Run {
  bool flat = false;
  int status = -1;
  int image_count = 0;
  std::string out;
  std::string err;
};

bool all_of(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

/// "FILE" + (disk number - 1) for a disk number 0..255 + the slot 0..511 in three hex digits.
bool is_slot_file_name(const std::string& name) {
  if (name.size() < 8 || name.compare(0, 4, "FILE") != 0) return false;
  const std::string number = name.substr(4, name.size() - 7);
  const std::string slot = name.substr(name.size() - 3);
  const bool number_ok =
      number == "-1" || (all_of(number, "0123456789") && (number == "0" || number[0] != '0') &&
                         number.size() <= 3 && std::stoi(number) <= 254);
  return number_ok && all_of(slot, "0123456789ABCDEF") && slot[0] <= '1';
}

bool is_image_directory_name(const std::string& name, int image_count) {
  return name.size() == 3 && all_of(name, "0123456789") && std::stoi(name) < image_count;
}

/// Whether some slot line for `name` gives `size`.
bool printed_with_size(const std::string& out, const std::string& name, std::uintmax_t size) {
  const std::string start = "\n" + name + " TR=";
  for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    const std::size_t field = line.rfind(" SIZE:");
    if (field != std::string::npos && std::strtoul(line.c_str() + field + 6, nullptr, 16) == size) {
      return true;
    }
  }
  return false;
}

void check_slot_file(const fs::directory_entry& entry, const Run& run) {
  const std::string path = entry.path().string();
  std::error_code error;
  require(fs::is_regular_file(fs::symlink_status(entry.path(), error)) &&
              is_slot_file_name(entry.path().filename().string()),
          "an output that is not a slot file", path);
  const std::uintmax_t size = fs::file_size(entry.path(), error);
  require(!error && size > 0 && printed_with_size(run.out, entry.path().filename().string(), size),
          "an output file whose size no slot line gives", path + "\n" + run.out);
}

void check_tree(const Run& run) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.root())) {
    require(entry.path() == scratch.input_path() || entry.path() == scratch.work(),
            "a file outside the working directory", entry.path().string());
  }
  int directories = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.work())) {
    if (run.flat) {
      check_slot_file(entry, run);
      continue;
    }
    require(entry.is_directory() && !entry.is_symlink() &&
                is_image_directory_name(entry.path().filename().string(), run.image_count),
            "an output that is not an image directory", entry.path().string());
    ++directories;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
      check_slot_file(file, run);
    }
  }
  require(run.flat || directories == run.image_count, "an image without its directory",
          std::to_string(directories) + " of " + std::to_string(run.image_count));
}

bool is_not_a_game_disk_line(const std::string& line, int image_count) {
  const int position = std::atoi(line.c_str());
  return position >= 1 && position <= image_count &&
         line == talvenrode::format(talvenrode::kNotAGameDiskFormat, position);
}

/// A short-read warning names a file written with the full size it gives. In flat mode a
/// later image of the same disk number may have written that file again since.
bool is_warning_line(const std::string& line, bool flat) {
  const std::string prefix = std::string(talvenrode::kProgramName) + ": warning: ";
  const std::size_t path_end = line.find(": only ");
  if (line.compare(0, prefix.size(), prefix) != 0 || path_end == std::string::npos) return false;
  const std::string path = line.substr(prefix.size(), path_end - prefix.size());
  int readable = -1;
  int size = -1;
  if (std::sscanf(line.c_str() + path_end, ": only %d of %d", &readable, &size) != 2) return false;
  const std::string expected = talvenrode::format(
      talvenrode::kPartialReadFormat, talvenrode::kProgramName, path.c_str(), readable, size);
  std::error_code error;
  const std::uintmax_t written = fs::file_size(fuzz::Scratch::get().work() / path, error);
  return line == expected && readable >= 0 && readable < size && !error &&
         (flat || written == static_cast<std::uintmax_t>(size));
}

void check_err(const Run& run) {
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    line += '\n';
    require(is_not_a_game_disk_line(line, run.image_count) || is_warning_line(line, run.flat),
            "an unexpected line on standard error", line);
  }
  require(run.err.empty() || run.err.back() == '\n', "standard error ends inside a line", run.err);
}

int count_images(const std::string& path) {
  d88::D88File disk;
  return disk.open(path.c_str()) ? disk.image_count() : -1;
}

}  // namespace

// A crash inside a run happens while the scratch work directory is the working directory,
// and libFuzzer writes the crashing input relative to that, into a directory that goes
// away. Anchoring the artifact paths to the starting directory keeps the input where
// libFuzzer says it wrote it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> args;
  const std::string start = fs::current_path().string() + "/";
  bool anchored = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      if (arg.compare(0, flag.size(), flag) != 0) continue;
      if (arg.size() > flag.size() && arg[flag.size()] != '/') arg.insert(flag.size(), start);
      if (arg.size() == flag.size()) arg += start;
      anchored = true;
    }
    texts.push_back(arg);
  }
  if (!anchored) texts.push_back("-artifact_prefix=" + start);
  for (std::string& text : texts) args.push_back(text.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write_input(data, size);
  Run run;
  run.flat = size > kModeByte && (data[kModeByte] & 1) != 0;
  run.image_count = count_images(scratch.input_path());
  std::ostringstream out;
  std::ostringstream err;
  {
    const fuzz::InDirectory in_work(scratch.work());
    const char* argv[] = {talvenrode::kProgramName, scratch.input_path().c_str(), "-d", nullptr};
    run.status = talvenrode::run_extraction(run.flat ? 3 : 2, argv, out, err);
  }
  run.out = out.str();
  run.err = err.str();

  require(run.status == 0, "the run failed in an empty directory", run.err);
  check_tree(run);
  check_err(run);
  scratch.clear_work();
  return 0;
}
