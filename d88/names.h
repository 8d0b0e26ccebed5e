#ifndef D88_NAMES_H
#define D88_NAMES_H

#include <string>

namespace d88 {

/// An image name as messages show it: in double quotes, with `"`, `\` and every byte
/// outside printable ASCII escaped (`\xNN`), so that a crafted name cannot drive a terminal.
std::string quoted_name(const char* name);

/// The usual name of a media-type byte: "2D", "2DD", "2HD", "1D", "1DD" or "unknown".
const char* media_type_name(int media_type);

}  // namespace d88

#endif  // D88_NAMES_H
