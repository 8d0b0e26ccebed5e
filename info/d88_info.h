#ifndef INFO_D88_INFO_H
#define INFO_D88_INFO_H

#include <ostream>
#include <string>

namespace d88info {

/// The whole command: `d88info <d88file> [image]`. Lists the images of a D88 file, or
/// the tracks and sector IDs of one image, and returns the exit status.
int run_d88info(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// `name` in double quotes, with `"`, `\` and every byte outside printable ASCII
/// escaped, so that a crafted name cannot drive a terminal.
std::string quoted_name(const char* name);

/// The usual name of a D88 media-type byte: "2D", "2DD", "2HD", "1D", "1DD" or "unknown".
const char* media_type_name(int media_type);

}  // namespace d88info

#endif  // INFO_D88_INFO_H
