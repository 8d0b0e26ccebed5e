#ifndef TEXT_UTF8_H
#define TEXT_UTF8_H

#include <cstddef>
#include <string>

namespace talvenrode::text {

/// Appends `character` to `text` in UTF-8.
void append_utf8(std::string& text, char32_t character);

/// The character of UTF-8 `text` at `at`, which moves past it; 0xFFFFFFFF, with `at`
/// moved one byte on, where the bytes there are not UTF-8.
char32_t next_utf8(const std::string& text, std::size_t& at);

/// Whether `text` is UTF-8 throughout; where not, `bad` is the offset of the first byte
/// that is not.
bool valid_utf8(const std::string& text, std::size_t& bad);

}  // namespace talvenrode::text

#endif  // TEXT_UTF8_H
