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

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#endif

#include <algorithm>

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

/// A pipe whose end `kept` (0: the reading end, 1: the writing one) the program inherits.
bool inheritable_pipe(HANDLE ends[2], int kept) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) return false;
  SetHandleInformation(ends[1 - kept], HANDLE_FLAG_INHERIT, 0);
  return true;
}

/// Feeds bytes into a pipe from a thread of its own, so that a program that reads them
/// slowly, or not at all, holds nothing up.
struct Feeder {
  HANDLE pipe;
  std::string bytes;

  static DWORD WINAPI feed(void* self) {
    Feeder& feeder = *static_cast<Feeder*>(self);
    std::size_t done = 0;
    while (done < feeder.bytes.size()) {
      DWORD wrote = 0;
      const DWORD chunk =
          static_cast<DWORD>(std::min<std::size_t>(feeder.bytes.size() - done, 1 << 16));
      if (!WriteFile(feeder.pipe, feeder.bytes.data() + done, chunk, &wrote, nullptr)) break;
      done += wrote;
    }
    CloseHandle(feeder.pipe);
    return 0;
  }
};

int run_and_wait(const fs::path& program, const std::vector<std::string>& args,
                 const fs::path& directory, const fs::path& out_path, const fs::path& err_path,
                 const RunOptions& options) {
  std::wstring command_line = quoted(program.wstring());
  for (const std::string& arg : args) command_line += L" " + quoted(fs::u8path(arg).wstring());

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  Feeder feeder{nullptr, options.input.value_or("")};
  if (options.input) {
    HANDLE ends[2];
    if (!inheritable_pipe(ends, 0)) return -1;
    startup.hStdInput = ends[0];
    feeder.pipe = ends[1];
  } else {
    startup.hStdInput =
        inheritable(options.input_file.empty() ? fs::path(L"NUL") : options.input_file,
                    GENERIC_READ, OPEN_EXISTING);
  }
  if (options.output_reader_gone) {
    HANDLE ends[2];
    if (!inheritable_pipe(ends, 1)) return -1;
    CloseHandle(ends[0]);
    startup.hStdOutput = ends[1];
  } else if (!options.output_onto.empty()) {
    startup.hStdOutput =
        inheritable(options.output_onto, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  } else {
    startup.hStdOutput = inheritable(options.output_file.empty() ? out_path : options.output_file,
                                     GENERIC_WRITE, CREATE_ALWAYS);
  }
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
  HANDLE feeding = nullptr;
  if (feeder.pipe != nullptr) {
    if (started) feeding = CreateThread(nullptr, 0, Feeder::feed, &feeder, 0, nullptr);
    if (feeding == nullptr) CloseHandle(feeder.pipe);
  }
  if (!started) return -1;

  DWORD code = 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  if (feeding != nullptr) {
    // The program has ended; a write that waits for it to read fails now.
    WaitForSingleObject(feeding, INFINITE);
    CloseHandle(feeding);
  }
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

/// Starts a process that writes `bytes` into the pipe end `fd` and ends; -1 if it could
/// not. A program that stops reading early leaves it a write that fails, not a wait.
pid_t feed(int fd, const std::string& bytes) {
  const pid_t feeder = fork();
  if (feeder != 0) return feeder;
  signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  _exit(0);
}

/// The exit status as a shell reports it.
int status_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

/// The exit status of `child` as a shell reports it, or -1; after `timeout_seconds` (if not
/// 0) it is killed, and that is -1 too.
int wait_for(pid_t child, int timeout_seconds) {
  int status = 0;
  if (timeout_seconds <= 0) return waitpid(child, &status, 0) == child ? status_of(status) : -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status_of(status);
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
  if ((options.output_terminal || options.input_terminal) && !terminal.open()) return -1;
  int input_pipe[2] = {-1, -1};
  if (options.input && pipe(input_pipe) != 0) return -1;
  int output_pipe[2] = {-1, -1};
  if ((options.output_pipe || options.output_reader_gone) && pipe(output_pipe) != 0) return -1;
  // The reader is gone before the program starts.
  if (options.output_reader_gone) close(output_pipe[0]);

  const pid_t child = fork();
  if (child == 0) {
    // The test's own disposition of SIGPIPE is not the program's.
    signal(SIGPIPE, options.pipe_signal_ignored ? SIG_IGN : SIG_DFL);
    const int in = options.input                ? input_pipe[0]
                   : options.input_terminal     ? open(terminal.slave.c_str(), O_RDWR | O_NOCTTY)
                   : options.input_file.empty() ? open("/dev/null", O_RDONLY)
                                                : open(options.input_file.c_str(), O_RDONLY);
    const fs::path& out_file = options.output_file.empty() ? out_path : options.output_file;
    const int out = options.output_pipe || options.output_reader_gone ? output_pipe[1]
                    : options.output_terminal ? open(terminal.slave.c_str(), O_RDWR | O_NOCTTY)
                    : !options.output_onto.empty()
                        ? open(options.output_onto.c_str(), O_RDWR)
                        : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.output_pipe) close(output_pipe[0]);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(options.error_stream == ErrorStream::kIntoOutput ? out : err, 2);
    if (input_pipe[1] >= 0) close(input_pipe[1]);
    if (options.output_closed) close(1);
    if (options.file_size_limit > 0) {
      const rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (output_pipe[1] >= 0) close(output_pipe[1]);
  // What is typed on the terminal: the end of the input at once, so that a program that
  // reads it does not wait for ever.
  if (child > 0 && options.input_terminal && write(terminal.master, "\x04", 1) != 1) return -1;
  pid_t feeder = -1;
  if (input_pipe[0] >= 0) {
    close(input_pipe[0]);
    if (child > 0) feeder = feed(input_pipe[1], *options.input);
    close(input_pipe[1]);
  }
  // The terminal holds little: it is read while the program runs, to its end.
  if (child > 0 && options.output_terminal) d88test::write_file(out_path, terminal.drain());
  if (options.output_pipe) {
    if (child > 0) d88test::write_file(out_path, drain(output_pipe[0]));
    close(output_pipe[0]);
  }
  const int status = child > 0 ? wait_for(child, options.timeout_seconds) : -1;
  if (feeder > 0) waitpid(feeder, nullptr, 0);
  return status;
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
