#ifndef CLI_EXIT_STATUS_H
#define CLI_EXIT_STATUS_H

namespace cli {

/// The exit statuses of every command. Each command's manual says which it uses, and when.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;       // nothing or not all could be done
inline constexpr int kExitUsage = 2;       // the command line is wrong
inline constexpr int kExitIncomplete = 3;  // all was done, but the disk did not give it all
/// The status a POSIX shell reports for a program that SIGPIPE ended, as when the reader of
/// its output has gone (`| head`); every command ends so, quietly, on every platform.
inline constexpr int kExitPipeClosed = 128 + 13;

/// `talvenrode diff` answers as diff(1) does, so that scripts can tell "differ" from
/// "could not compare".
inline constexpr int kDiffSame = 0;
inline constexpr int kDiffDiffer = 1;
inline constexpr int kDiffTrouble = 2;  // a file could not be read, or the command line is wrong

}  // namespace cli

#endif  // CLI_EXIT_STATUS_H
