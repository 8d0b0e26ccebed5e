#ifndef FUZZ_READER_SCRIPT_H
#define FUZZ_READER_SCRIPT_H

/// Input of the reader fuzz target
/// ================================
///
///   byte 0      L, the length of the script
///   bytes 1..L  the script: calls of the reader's operations, one after another
///   the rest    the D88 file they run on
///
/// A call is an operation byte (taken modulo kOpCount) and its arguments, each a signed
/// 16-bit little-endian value. For every argument but a length, -32768 and 32767 stand for
/// INT_MIN and INT_MAX. A call cut short by the end of the script is not made.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fuzz {

enum class ReaderOp : std::uint8_t {
  kOpen,            // the file after the script
  kClose,           // open(nullptr)
  kOpenMissing,     // a path where there is no file
  kSelectImage,     // index
  kSetSectorRange,  // first, last
  kReadSector,      // track, c, h, r, n, max_len (a length)
  kReadSectors,     // track, c, h, r, n, total (a length)
  kShareWalks,      // records: walks are shared once they have read more than this many
  kOpCount
};

inline constexpr int kMaxScriptLength = 255;

inline int argument_count(ReaderOp op) {
  switch (op) {
    case ReaderOp::kSelectImage:
    case ReaderOp::kShareWalks:
      return 1;
    case ReaderOp::kSetSectorRange:
      return 2;
    case ReaderOp::kReadSector:
    case ReaderOp::kReadSectors:
      return 6;
    default:
      return 0;
  }
}

/// Writes a reader fuzz input, for the seed corpus.
class ReaderScript {
 public:
  ReaderScript& call(ReaderOp op, std::initializer_list<int> arguments = {}) {
    script_.push_back(static_cast<std::uint8_t>(op));
    for (const int argument : arguments) {
      const auto value = static_cast<std::uint16_t>(argument);
      script_.push_back(static_cast<std::uint8_t>(value & 0xFF));
      script_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return *this;
  }

  /// Appends the calls of `other`.
  ReaderScript& append(const ReaderScript& other) {
    script_.insert(script_.end(), other.script_.begin(), other.script_.end());
    return *this;
  }

  /// The script, cut to kMaxScriptLength, followed by `file`.
  std::vector<std::uint8_t> input(const std::vector<std::uint8_t>& file) const {
    const std::size_t length =
        script_.size() < kMaxScriptLength ? script_.size() : kMaxScriptLength;
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(length)};
    out.insert(out.end(), script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(length));
    out.insert(out.end(), file.begin(), file.end());
    return out;
  }

 private:
  std::vector<std::uint8_t> script_;
};

}  // namespace fuzz

#endif  // FUZZ_READER_SCRIPT_H
