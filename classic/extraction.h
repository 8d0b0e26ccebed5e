#ifndef CLASSIC_EXTRACTION_H
#define CLASSIC_EXTRACTION_H

#include <ostream>

namespace talvenrode {

/// The whole command: `<program> <d88file> [-d]`. Unpacks every game disk in the D88
/// file below the working directory, prints progress on `out` and complaints on `err`,
/// and returns the exit status. `out_is_terminal` says whether `out` reaches a terminal,
/// where control bytes of an image name are shown escaped.
int run_extraction(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool out_is_terminal = false);

}  // namespace talvenrode

#endif  // CLASSIC_EXTRACTION_H
