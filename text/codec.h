#ifndef TEXT_CODEC_H
#define TEXT_CODEC_H

/// How the bytes of a game's files become the text of a script and back: Shift_JIS
/// (code page 932, text/cp932.h), or table files (text/table.h).
///
/// In the script, text is written as it decodes; a byte that is no text but stays within
/// a run (a line end, a control code) as an escape, <$0D>, or by its table's name for it;
/// a literal "<" as "<<". Line breaks of the script carry no bytes: the dump breaks its
/// line after each line end, and insert passes over them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/table.h"

namespace talvenrode::text {

/// What a character of a run is, for the rule of which runs are text.
enum class CharClass : std::uint8_t {
  kDouble,      // a double-byte character
  kKanaDouble,  // a double-byte hiragana, katakana, or a mark of Japanese text: 、。ー「」？！
  kKana,        // half-width katakana, 0xA6..0xDF
  kKanaMark,    // the half-width marks 0xA1..0xA5: 。「」、・
  kAsciiMark,  // an ASCII space, digit or punctuation mark
  kLetter,     // an ASCII letter
  kControl,    // a byte kept in the run as an escape
  kTable,      // a character of a table
};

/// What the bytes at a place decode to.
struct Decoded {
  enum Kind : std::uint8_t {
    kText,     // part of a run
    kLineEnd,  // part of a run, after which the script breaks its line
    kEnd,      // no text: an end mark, which ends a string and counts in its budget
    kNotText,  // no text
  };
  Kind kind = kNotText;
  CharClass what = CharClass::kControl;
  int length = 1;    // bytes
  std::string text;  // as the script writes it
};

/// How many characters of each class a run holds.
struct RunCounts {
  int characters = 0;  // every piece but the controls
  int doubles = 0;     // of which kana_doubles are kana and marks
  int kana_doubles = 0;
  int kana = 0;
  int kana_marks = 0;
  int ascii_marks = 0;
  int letters = 0;
};

class Codec {
 public:
  virtual ~Codec() = default;
  /// What the `left` (> 0) bytes from `at` on begin with.
  virtual Decoded decode(const std::uint8_t* at, std::size_t left) const = 0;
  /// Appends to `out` the bytes of the longest piece of script text that `text` (`left`
  /// bytes, UTF-8, no escape) begins with, and returns how many bytes of it were taken;
  /// 0 when it begins with nothing this codec can encode.
  virtual std::size_t encode(const char* text, std::size_t left,
                             std::vector<std::uint8_t>& out) const = 0;
  /// Whether a run with `counts` is taken for text, with `min` the --min of the dump.
  virtual bool is_text(const RunCounts& counts, int min) const = 0;
  /// The byte to pad with after an entry that has no end byte.
  virtual std::uint8_t space() const = 0;
};

/// The fewest characters of a run with a double-byte character (--min's default), and
/// of one of half-width katakana alone.
inline constexpr int kDefaultMin = 4;
inline constexpr int kKanaMin = 12;

/// Shift_JIS: ASCII, half-width katakana and the double-byte characters of the common
/// ranges (lead bytes 0x81..0x84, 0x87..0x9F, 0xE0..0xEA) are text; 0x0D and 0x0A stay in
/// a run as escapes; a 0x00 after a run is its end byte.
std::unique_ptr<Codec> shift_jis_codec();

/// The entries of `tables`, the first that defines a sequence winning.
std::unique_ptr<Codec> table_codec(const std::vector<Table>& tables);

/// The script text of the `size` bytes at `bytes`, every piece of them text (a run).
std::string render(const Codec& codec, const std::uint8_t* bytes, std::size_t size);

/// Where script text cannot be encoded: the byte of the text at fault.
struct EncodeFault {
  std::size_t at = 0;
  enum Kind { kNone, kCharacter, kEscape } kind = kNone;
};

/// Encodes script `text` into `out`: escapes as their bytes, line breaks as nothing.
EncodeFault encode(const Codec& codec, const std::string& text, std::vector<std::uint8_t>& out);

/// `text` without its line breaks, as it is compared: they carry no bytes.
std::string without_breaks(const std::string& text);

}  // namespace talvenrode::text

#endif  // TEXT_CODEC_H
