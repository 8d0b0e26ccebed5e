#ifndef TEXT_CP932_H
#define TEXT_CP932_H

/// Shift_JIS as Windows has it, code page 932, from a table of the project's own, so that
/// every platform gives the same characters. Single bytes: 0x00..0x7F are ASCII (0x5C a
/// backslash, 0x7E a tilde, as glibc's CP932 has them), 0xA1..0xDF half-width katakana
/// (U+FF61..U+FF9F); 0x80, 0xA0 and 0xFD..0xFF decode to nothing, as glibc has it (the
/// Windows API gives them private or control code points, which are no text).

#include <cstdint>

namespace talvenrode::text {

/// No character: the code does not decode.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

/// Whether `byte` begins a double-byte code.
bool cp932_lead(std::uint8_t byte);

/// The character of the single byte `byte`, or kNoCharacter.
char32_t cp932_single(std::uint8_t byte);

/// The character of the double-byte code `lead`, `trail`, or kNoCharacter.
char32_t cp932_double(std::uint8_t lead, std::uint8_t trail);

/// The code of `character` into `out`: its length, 1 or 2, or 0 when code page 932 has
/// none. Where several codes decode to it, the one Windows writes: the lowest, but codes
/// of lead 0xED and 0xEE (NEC's copy of IBM's extensions) after the others. A character
/// that another mapping of JIS X 0208 gives for a code (U+301C for 0x8160, whose
/// character here is U+FF5E) is taken for that code too.
int cp932_encode(char32_t character, std::uint8_t out[2]);

}  // namespace talvenrode::text

#endif  // TEXT_CP932_H
