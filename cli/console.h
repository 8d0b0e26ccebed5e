#ifndef CLI_CONSOLE_H
#define CLI_CONSOLE_H

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

/// Makes sure the three standard streams are open files. One that was closed is opened
/// on the null device in a way that refuses writes, so that output sent there fails
/// visibly, and no file the program opens later takes its place and receives it.
void keep_standard_streams_open();

/// Makes a file-size limit (ulimit -f) an error like any other: a write past it fails
/// with EFBIG, and the command says so and cleans up, instead of being killed by SIGXFSZ
/// with a file cut short. Nothing on Windows, which has no such limit.
void ignore_file_size_signal();

/// Whether `stream` reaches a terminal (on Windows, a console).
bool is_terminal(std::FILE* stream);

/// To be called when a write to standard output has just failed. When it failed because
/// the reader of the pipe it goes to has gone, ends the program there and then, quietly,
/// with kExitPipeClosed, as SIGPIPE ends a POSIX program: what was done so far stays done.
/// Windows has no SIGPIPE, and a write there fails with a misleading "Invalid argument";
/// on POSIX this is reached only when SIGPIPE was ignored. Returns for any other failure.
void end_if_reader_gone();

/// Whether the user asked for no colour: NO_COLOR is set to something other than "".
bool no_color_requested();

/// Makes a terminal `stream` show colour escapes rather than print them: a Windows console
/// must be asked to; elsewhere a terminal does. False where it cannot.
bool terminal_shows_colour(std::FILE* stream);

/// The command line as UTF-8 strings: on Windows from the wide-character command line,
/// since `main`'s own arguments are in the user's code page, which may not hold a file's
/// name; elsewhere `main`'s arguments as they are.
std::vector<std::string> command_line(int argc, char** argv);

/// `arg` as the user's shell takes it back, quoted where it must be.
std::string shell_word(const std::string& arg);

}  // namespace cli

#endif  // CLI_CONSOLE_H
