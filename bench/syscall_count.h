#ifndef BENCH_SYSCALL_COUNT_H
#define BENCH_SYSCALL_COUNT_H

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// The system calls of one run, as `strace -c -f` counts them.
struct SyscallCount {
  std::uint64_t total = 0;
  std::vector<std::pair<std::string, std::uint64_t>> by_name;  // most frequent first
};

/// Runs `argv` under `strace` in `directory` (see run_measured) and counts its system
/// calls; nothing when the run or the count failed.
std::optional<SyscallCount> count_syscalls(const std::string& strace,
                                           const std::vector<std::string>& argv,
                                           const std::filesystem::path& directory,
                                           const std::filesystem::path& scratch);

/// Reads the table `strace -c` writes: one line per call with the count in the fourth
/// column and the name in the last, between two rules of dashes, then the total.
std::optional<SyscallCount> parse_strace_summary(std::istream& summary);

}  // namespace bench

#endif  // BENCH_SYSCALL_COUNT_H
