/*
 * Runs a program in a child process and returns its exit status with what it wrote to standard
 * output and standard error. The paths and the argument array are built before the fork; the child
 * then points its streams at files in a temporary directory and calls execv. The parent reads
 * those files only after waitpid has returned, when the child has finished writing. With files
 * instead of pipes, a child with much output cannot block on a full pipe while the parent waits.
 */
#include "tests/run_command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/temp_dir.h"

namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

CommandResult run_command(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& directory, ErrorStream error_stream) {
  TempDir capture;
  const std::string out_path = (capture.path() / "stdout").string();
  const std::string err_path = (capture.path() / "stderr").string();
  const std::string program_path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Setup that fails ends the child with 126, and an execv that returns ends it with 127. _exit
    // leaves alone the stdio buffers and exit handlers that the fork copied from the parent.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    // With kIntoOutput both streams share one open file and its offset, so their text lands in the
    // order written and the stderr file stays empty.
    dup2(error_stream == ErrorStream::kIntoOutput ? out : err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CommandResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}
