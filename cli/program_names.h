#ifndef CLI_PROGRAM_NAMES_H
#define CLI_PROGRAM_NAMES_H

namespace cli {

/// The names the commands give themselves in their messages, whatever name the binary was
/// started by.
inline constexpr char kClassicProgram[] = "talvenrode-extract";
inline constexpr char kToolkitProgram[] = "talvenrode";
inline constexpr char kInfoProgram[] = "d88info";

}  // namespace cli

#endif  // CLI_PROGRAM_NAMES_H
