#include "testing/run_command.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#endif

#include "testing/image_builder.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  const d88test::Bytes bytes = d88test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// The platform-specific part: starting the program with its standard streams on files
// and waiting for its exit status (-1: it did not exit normally).

#if defined(_WIN32)

/// `arg` quoted so that the command-line parser of the C runtime and of
/// CommandLineToArgvW give it back unchanged: backslashes are literal except in front
/// of a double quote, where each one must be doubled.
std::wstring quoted(const std::wstring& arg) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    text += c;
    backslashes = 0;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int run_and_wait(const fs::path& program, const std::vector<std::string>& args,
                 const fs::path& directory, const fs::path& out_path, const fs::path& err_path,
                 const RunOptions& options) {
  std::wstring command_line = quoted(program.wstring());
  for (const std::string& arg : args) command_line += L" " + quoted(fs::u8path(arg).wstring());

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable(options.output_file.empty() ? out_path : options.output_file,
                                   GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = options.error_stream == ErrorStream::kIntoOutput
                          ? startup.hStdOutput
                          : inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process = {};
  // The handles above are the only inheritable ones: the tests start one program at a time.
  const bool started = CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, directory.c_str(), &startup, &process);
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  if (startup.hStdError != startup.hStdOutput) CloseHandle(startup.hStdError);
  if (!started) return -1;

  DWORD code = 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  const bool exited = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A crash ends a process with its exception code, an NTSTATUS error (0xC0000000 up).
  return exited && code < 0xC0000000 ? static_cast<int>(code) : -1;
}

#else

/// Everything written to `fd` until its last writer closed it.
d88test::Bytes drain(int fd) {
  d88test::Bytes bytes;
  char block[4096];
  for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  return bytes;
}

/// A pseudo-terminal's controlling side, and the name of the side a program writes to.
struct Terminal {
  int master = -1;
  std::string slave;

  bool open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    slave = name != nullptr ? name : "";
    return !slave.empty();
  }
  d88test::Bytes drain() const;
  ~Terminal() {
    if (master >= 0) close(master);
  }
};

d88test::Bytes Terminal::drain() const { return ::drain(master); }

/// The exit status of `child`, or -1; after `timeout_seconds` (if not 0) it is killed.
int wait_for(pid_t child, int timeout_seconds) {
  int status = 0;
  if (timeout_seconds <= 0) {
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int run_and_wait(const fs::path& program, const std::vector<std::string>& args,
                 const fs::path& directory, const fs::path& out_path, const fs::path& err_path,
                 const RunOptions& options) {
  const std::string program_path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Terminal terminal;
  if (options.output_terminal && !terminal.open()) return -1;
  int pipe_ends[2] = {-1, -1};
  if (options.output_pipe && pipe(pipe_ends) != 0) return -1;

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const fs::path& out_file = options.output_file.empty() ? out_path : options.output_file;
    const int out = options.output_terminal ? open(terminal.slave.c_str(), O_RDWR | O_NOCTTY)
                    : options.output_pipe
                        ? pipe_ends[1]
                        : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.output_pipe) close(pipe_ends[0]);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(options.error_stream == ErrorStream::kIntoOutput ? out : err, 2);
    if (options.output_closed) close(1);
    if (options.file_size_limit > 0) {
      const rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The terminal holds little: it is read while the program runs, to its end.
  if (child > 0 && options.output_terminal) d88test::write_file(out_path, terminal.drain());
  if (options.output_pipe) {
    close(pipe_ends[1]);
    if (child > 0) d88test::write_file(out_path, drain(pipe_ends[0]));
    close(pipe_ends[0]);
  }
  return child > 0 ? wait_for(child, options.timeout_seconds) : -1;
}

#endif

}  // namespace

CommandResult run_command(const fs::path& program, const std::vector<std::string>& args,
                          const fs::path& directory, ErrorStream error_stream) {
  RunOptions options;
  options.error_stream = error_stream;
  return run_command(program, args, directory, options);
}

CommandResult run_command(const fs::path& program, const std::vector<std::string>& args,
                          const fs::path& directory, const RunOptions& options) {
  TempDir capture;
  const fs::path out_path = capture.path() / "stdout";
  const fs::path err_path = capture.path() / "stderr";
  CommandResult result;
  result.status = run_and_wait(program, args, directory, out_path, err_path, options);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}
