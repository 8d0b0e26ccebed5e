#ifndef INFO_D88_INFO_H
#define INFO_D88_INFO_H

#include <ostream>

namespace d88info {

/// The whole command: `d88info <d88file> [image [track]]`, `--help`, `--version`. Lists
/// the images of a D88 file, the tracks and sector IDs of one image, or the sector records
/// of one track, and returns the exit status.
int run_d88info(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace d88info

#endif  // INFO_D88_INFO_H
