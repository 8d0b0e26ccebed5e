#ifndef CLASSIC_MESSAGES_H
#define CLASSIC_MESSAGES_H

#include <string>

#include "cli/program_names.h"

namespace talvenrode {

/// Name used in our own diagnostics, whatever the binary was invoked as.
inline constexpr const char* kProgramName = cli::kClassicProgram;

// The game's own console texts; the Japanese ones are Shift_JIS bytes on every platform.
inline constexpr char kUsageFormat[] = "Usage: %s [d88file] [-d]\n";
// "ファイルをオープンできません.\n"
inline constexpr char kOpenFailed[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1.\n";
// "%d 枚めのディスクはTALVENRODEのディスクではないようです.\n"
inline constexpr char kNotAGameDiskFormat[] =
    "%d \x96\x87\x82\xdf\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcd"
    "TALVENRODE"
    "\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82\xa4"
    "\x82\xc5\x82\xb7.\n";
inline constexpr char kImageLineFormat[] = "\n[%s] -> %s\n";
inline constexpr char kFlatImageLineFormat[] = "\n[%s]\n";
inline constexpr char kSlotLineFormat[] = "%-8s TR=%02d OFS=%04x SIZE:%04x\n";

// Our own warning for a file the disk gave only in part: program, path, bytes, size.
inline constexpr char kPartialReadFormat[] =
    "%s: warning: %s: only %d of %d bytes could be read in whole sectors\n";

/// printf-style formatting into a string.
#if defined(__GNUC__)
#define TALVENRODE_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define TALVENRODE_PRINTF_LIKE
#endif
std::string format(const char* format, ...) TALVENRODE_PRINTF_LIKE;

}  // namespace talvenrode

#endif  // CLASSIC_MESSAGES_H
