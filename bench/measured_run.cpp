/*
 * Forks and executes a program, waits for its end and returns its exit status, times, byte counts
 * and, on request, peak memory. run_measured prepares the arguments and starts the clock; the
 * child goes into exec_child, the parent into wait_plain or wait_traced. Both waiters read /proc
 * while the process still has its entry there, then pass the final status and CPU times from wait4
 * to take_exit. A separate search finds a program in the directories of PATH.
 */
#include "bench/measured_run.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

/// The number after `key` in the /proc file `name` of process `pid`.
template <typename Number>
std::optional<Number> proc_field(pid_t pid, const char* name, const std::string& key) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(key, 0) != 0) continue;
    // From "VmHWM:   153600 kB" the extraction skips the blanks, takes 153600 and stops before the
    // unit.
    Number value = 0;
    if (std::istringstream(line.substr(key.size())) >> value) return value;
  }
  return std::nullopt;
}

// Runs in the child and leaves by _exit, so that stdio buffers copied by the fork are not written
// a second time. Status 126 means the setup failed, 127 that execv did.
[[noreturn]] void exec_child(std::vector<char*>& argv, const std::filesystem::path& directory,
                             const std::string& out, const std::string& err, bool traced) {
  const int in_fd = open("/dev/null", O_RDONLY);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(directory.c_str()) != 0) _exit(126);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Makes the coming execve stop the child with SIGTRAP, the first stop wait_traced expects.
  if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// After death by a signal the status stays -1, but the CPU times are still filled in.
void take_exit(int status, const struct rusage& usage, RunCost& cost) {
  if (WIFEXITED(status)) cost.status = WEXITSTATUS(status);
  cost.user_seconds = seconds_of(usage.ru_utime);
  cost.system_seconds = seconds_of(usage.ru_stime);
}

/// Waits for the exit without reaping first, so that /proc still shows what was read.
void wait_plain(pid_t child, Clock::time_point start, RunCost& cost) {
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  cost.bytes_read = proc_field<std::uint64_t>(child, "io", "rchar:");
  cost.bytes_written = proc_field<std::uint64_t>(child, "io", "wchar:");
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) == child) take_exit(status, usage, cost);
}

/// Lets the traced child run to its exit stop, where its memory is still there to read.
void wait_traced(pid_t child, Clock::time_point start, RunCost& cost) {
  int status = 0;
  struct rusage usage {};
  bool options_set = false;
  // Ends once the child is gone rather than stopped; status and usage then describe its exit.
  while (wait4(child, &status, 0, &usage) == child && WIFSTOPPED(status)) {
    int pass_on = 0;
    if (!options_set) {  // the stop after execve
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
      options_set = true;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      cost.peak_rss_kib = proc_field<long>(child, "status", "VmHWM:");
      cost.bytes_read = proc_field<std::uint64_t>(child, "io", "rchar:");
    } else {
      // Another signal was on its way to the child and is handed on; the two stops above pass 0,
      // so their SIGTRAP never reaches it.
      pass_on = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, nullptr, pass_on);
  }
  take_exit(status, usage, cost);
}

}  // namespace

RunCost run_measured(const std::vector<std::string>& argv, const std::filesystem::path& directory,
                     const std::filesystem::path& out, const std::filesystem::path& err,
                     bool watch_memory) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string out_path = std::filesystem::absolute(out).string();
  const std::string err_path = std::filesystem::absolute(err).string();

  RunCost cost;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) exec_child(args, directory, out_path, err_path, watch_memory);
  // Without a child the cost keeps its defaults, status -1 among them.
  if (child < 0) return cost;
  if (watch_memory) {
    wait_traced(child, start, cost);
  } else {
    wait_plain(child, start, cost);
  }
  return cost;
}

std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    // With PATH "/usr/bin::/bin" the empty middle entry is passed over, and the first executable
    // match wins.
    if (directory.empty()) continue;
    const std::string candidate = directory + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace bench
