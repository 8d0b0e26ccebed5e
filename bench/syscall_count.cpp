/*
 * Counts a program's system calls by running it under strace and reading the summary table that
 * strace leaves in a file. count_syscalls does the run and hands the file to parse_strace_summary,
 * which accepts any stream holding such a table. A failed run or a table that does not parse gives
 * no value, not a partial count.
 */
#include "bench/syscall_count.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bench/measured_run.h"

namespace bench {

std::optional<SyscallCount> count_syscalls(const std::string& strace,
                                           const std::vector<std::string>& argv,
                                           const std::filesystem::path& directory,
                                           const std::filesystem::path& scratch) {
  const std::filesystem::path summary = scratch / "strace.txt";
  std::vector<std::string> traced = {strace, "-c", "-f", "-o", summary.string(), "--"};
  traced.insert(traced.end(), argv.begin(), argv.end());
  const RunCost cost =
      run_measured(traced, directory, scratch / "strace.out", scratch / "strace.err");
  if (cost.status != 0) return std::nullopt;
  std::ifstream file(summary);
  return parse_strace_summary(file);
}

std::optional<SyscallCount> parse_strace_summary(std::istream& summary) {
  SyscallCount count;
  int rules = 0;
  std::string line;
  while (rules < 2 && std::getline(summary, line)) {
    if (line.rfind("------", 0) == 0) {
      ++rules;
      continue;
    }
    if (rules != 1) continue;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // A row has five words, or six when its errors column is filled. The count is at index 3
    // either way, but the name has to be taken from the end.
    if (words.size() < 5) return std::nullopt;
    std::uint64_t calls = 0;
    std::istringstream(words[3]) >> calls;
    count.by_name.emplace_back(words.back(), calls);
    count.total += calls;
  }
  // Without the second rule the table was cut short, so the counts so far are dropped.
  if (rules < 2) return std::nullopt;
  std::stable_sort(count.by_name.begin(), count.by_name.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return count;
}

}  // namespace bench
