#ifndef FUZZ_INSERT_SCRIPT_H
#define FUZZ_INSERT_SCRIPT_H

/// Input of the insert fuzz target
/// ================================
///
///   byte 0      options: bit 0 lets files grow, bit 1 takes the files as extracted flat,
///               bit 2 places files that do not fit where they lie in free units, bit 3
///               places files of empty slots so, bit 4 reserves tracks 0..9
///   byte 1      L, the length of the edit script
///   bytes 2..   the script: edits, 6 bytes each
///   the rest    the D88 file the edits are made against
///
/// An edit takes what extraction gives for slot S of image I (nothing, if it gives none)
/// and changes it, then puts it where extraction would have written it:
///
///   byte 0      I, the image (counted from 0)
///   bytes 1..2  S, the slot, little-endian, modulo 512
///   byte 3      what is done (modulo kEditCount), with the value V:
///   bytes 4..5  V, little-endian
///
/// An edit cut short by the end of the script is not made. Edits of one file build on
/// each other, in order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

enum class InsertEdit : std::uint8_t {
  kResize,  // to V bytes, new ones a pattern
  kFlip,    // the byte at V, modulo the size
  kFill,    // V bytes, all of them V's low byte
  kEditCount
};

inline constexpr std::size_t kInsertEditSize = 6;
inline constexpr std::uint8_t kInsertGrow = 1;
inline constexpr std::uint8_t kInsertFlat = 2;
inline constexpr std::uint8_t kInsertRelocate = 4;
inline constexpr std::uint8_t kInsertAdd = 8;
inline constexpr std::uint8_t kInsertReserve = 16;
inline constexpr int kInsertReservedTracks = 10;

/// Writes an insert fuzz input, for the seed corpus.
class InsertScript {
 public:
  explicit InsertScript(std::uint8_t options = 0) : options_(options) {}

  InsertScript& edit(int image, int slot, InsertEdit what, int value) {
    const auto s = static_cast<std::uint16_t>(slot);
    const auto v = static_cast<std::uint16_t>(value);
    const std::uint8_t bytes[kInsertEditSize] = {
        static_cast<std::uint8_t>(image),    static_cast<std::uint8_t>(s & 0xFF),
        static_cast<std::uint8_t>(s >> 8),   static_cast<std::uint8_t>(what),
        static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    script_.insert(script_.end(), bytes, bytes + kInsertEditSize);
    return *this;
  }

  /// The input: the options, the script so far, then `d88`.
  std::vector<std::uint8_t> input(const std::vector<std::uint8_t>& d88) const {
    std::vector<std::uint8_t> bytes = {options_, static_cast<std::uint8_t>(script_.size())};
    bytes.insert(bytes.end(), script_.begin(), script_.end());
    bytes.insert(bytes.end(), d88.begin(), d88.end());
    return bytes;
  }

 private:
  std::uint8_t options_;
  std::vector<std::uint8_t> script_;
};

}  // namespace fuzz

#endif  // FUZZ_INSERT_SCRIPT_H
