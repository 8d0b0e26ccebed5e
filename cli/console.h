#ifndef CLI_CONSOLE_H
#define CLI_CONSOLE_H

#include <cstdio>

namespace cli {

/// Makes sure the three standard streams are open files. One that was closed is opened
/// on the null device in a way that refuses writes, so that output sent there fails
/// visibly, and no file the program opens later takes its place and receives it.
void keep_standard_streams_open();

/// Whether `stream` reaches a terminal (on Windows, a console).
bool is_terminal(std::FILE* stream);

/// To be called when a write to standard output has just failed. When it failed because
/// the reader of the pipe it goes to has gone, ends the program there and then, quietly,
/// with kExitPipeClosed, as SIGPIPE ends a POSIX program: what was done so far stays done.
/// Windows has no SIGPIPE, and a write there fails with a misleading "Invalid argument";
/// on POSIX this is reached only when SIGPIPE was ignored. Returns for any other failure.
void end_if_reader_gone();

}  // namespace cli

#endif  // CLI_CONSOLE_H
