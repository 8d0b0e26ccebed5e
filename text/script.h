#ifndef TEXT_SCRIPT_H
#define TEXT_SCRIPT_H

/// The script
/// ==========
///
/// What `text dump` writes and `text insert` reads, UTF-8, one entry after another:
///   <@ talvenrode text 1>
///   <@ 000/FILE0003 0x01A0 budget=24 end=00 crc32=1A2B3C4D>
///   こんにちは<$0D><$0A>
///   世界
/// The first line names the format. Each entry's line names its file (by its path as
/// extract writes it), the offset of its run in the file in hexadecimal, its budget in
/// bytes (the run's and its end mark's), the end mark's bytes (or none) and the CRC-32 of
/// the bytes of its budget as dumped; its text follows on the lines up to the next entry
/// (text/codec.h: line breaks carry no bytes). A line that begins with "<@" begins an
/// entry; text never does, as a literal "<" is written "<<".

#include <cstdint>
#include <string>
#include <vector>

namespace talvenrode::text {

struct TextEntry {
  std::string path;  // "000/FILE0003"
  int offset = 0;
  int budget = 0;
  std::vector<std::uint8_t> end;  // its end mark, 0..3 bytes
  std::uint32_t crc32 = 0;
  std::string text;  // as the script writes it, lines joined by "\n"
  int line = 0;      // of its entry line in the script, from 1
};

/// The first line of every script.
inline constexpr char kScriptFirstLine[] = "<@ talvenrode text 1>";

std::string write_script(const std::vector<TextEntry>& entries);

/// The entries as JSON: an array of objects with the fields of the entry lines, and the
/// text without its line breaks.
std::string script_json(const std::vector<TextEntry>& entries);

struct ScriptError {
  int line = 0;
  std::string what;
};

/// Reads the script whose bytes are `text`. False, with `error`, when it is not one.
bool read_script(const std::string& text, std::vector<TextEntry>& entries, ScriptError& error);

/// The place of byte `at` of `entry`'s text in the script: its line and its column, in
/// characters from 1.
void place_in_script(const TextEntry& entry, std::size_t at, int& line, int& column);

}  // namespace talvenrode::text

#endif  // TEXT_SCRIPT_H
