#ifndef WORDING_PATCH_WORDS_H
#define WORDING_PATCH_WORDS_H

#include <cstdint>
#include <string>

#include "game_patch/manifest.h"

namespace talvenrode::wording {

/// "1,024 bytes with CRC-32 1a2b3c4d": a whole file as a patch's source or target.
std::string bytes_and_crc(std::uint64_t size, std::uint32_t crc);

/// Where a slot's file begins: "track 6 offset 4,096".
std::string slot_place(const SlotSide& side);

/// "000/FILE0003: 100 -> 90 bytes", with where it moves, or that it is added or removed,
/// in the words of insert's lines; with its newline.
std::string change_line(const ManifestFile& file);

/// A change_line for each file of `manifest`.
std::string change_lines(const Manifest& manifest);

}  // namespace talvenrode::wording

#endif  // WORDING_PATCH_WORDS_H
