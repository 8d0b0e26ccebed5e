#ifndef TESTING_RUN_COMMAND_H
#define TESTING_RUN_COMMAND_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CommandResult {
  /// The exit status; for a program a signal ended, 128 + the signal's number, as a POSIX
  /// shell reports it; -1 when it could not be started or, on Windows, crashed.
  int status = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

/// How the program's standard error is connected.
enum class ErrorStream { kSeparate, kIntoOutput };

struct RunOptions {
  ErrorStream error_stream = ErrorStream::kSeparate;
  /// Standard output goes to this file (such as /dev/full) instead of being captured.
  std::filesystem::path output_file;
  /// Standard output is this file, which must be there, opened for reading and writing
  /// without truncating it, as after `1<>file`; nothing is captured.
  std::filesystem::path output_onto;
  /// Standard output is closed (POSIX only).
  bool output_closed = false;
  /// Standard output is a pseudo-terminal, whose bytes are captured (POSIX only). The
  /// terminal turns each "\n" into "\r\n".
  bool output_terminal = false;
  /// Standard output is a pipe whose reader has gone before the program starts, as when
  /// `| head` has read all it wanted.
  bool output_reader_gone = false;
  /// The program starts with SIGPIPE ignored, as some parents leave it (POSIX only).
  bool pipe_signal_ignored = false;
  /// Standard input is a pipe that gives these bytes and then ends (else the null device).
  std::optional<std::string> input;
  /// Standard input is this file (else the null device).
  std::filesystem::path input_file;
  /// Standard input is a pseudo-terminal on which nothing is typed (POSIX only).
  bool input_terminal = false;
  /// Standard output is a pipe, whose bytes are captured (POSIX only).
  bool output_pipe = false;
  /// The program may write files of at most this many bytes, as under `ulimit -f`
  /// (POSIX only; 0: no limit). Its captured standard streams are files too.
  std::uint64_t file_size_limit = 0;
  /// The program is killed after this many seconds, and its status is then -1, so that a
  /// test of something that could hang ends (POSIX only; 0: it is waited for).
  int timeout_seconds = 0;
};

/// Runs `program` with `args` (argv[0] is `program` itself; all UTF-8) in `directory`,
/// with standard input on the null device unless `options` say otherwise, and collects its exit
/// status and both output streams. With kIntoOutput, standard error is the same file as standard
/// output, as after `2>&1`.
CommandResult run_command(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& directory,
                          ErrorStream error_stream = ErrorStream::kSeparate);
CommandResult run_command(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& directory, const RunOptions& options);

#endif  // TESTING_RUN_COMMAND_H
