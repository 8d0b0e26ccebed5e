#ifndef FUZZ_SEEDS_H
#define FUZZ_SEEDS_H

#include <string>
#include <utility>
#include <vector>

#include "testing/image_builder.h"

namespace fuzz {

/// Named inputs of a fuzz target.
using Seeds = std::vector<std::pair<std::string, d88test::Bytes>>;

/// D88 files for the extraction target: disks of the game, multi-image files, odd
/// headers and bent records. The low bit of byte 0x19, reserved in the image header, asks
/// the target for flat mode.
Seeds extraction_seeds();

/// Scripts of reader calls (fuzz/reader_script.h) over such files, for the reader target.
Seeds reader_seeds();

/// Edit scripts (fuzz/insert_script.h) against such files, for the insert target: edits
/// that keep each rule, that break each, and the same few edits against every bent file.
Seeds insert_seeds();

/// Sources with patches (fuzz/bps_input.h), for the BPS target: patches made by the
/// encoder and by hand, each action, other sources, damaged and hostile patches; and
/// sources with targets for both encoders.
Seeds bps_seeds();

/// Table files with bytes to decode, and scripts (fuzz/text_fuzzer.cpp), for the text target.
Seeds text_seeds();

}  // namespace fuzz

#endif  // FUZZ_SEEDS_H
