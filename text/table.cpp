/*
 * Parses a table file into entries, one line at a time. read_table cuts the lines and skips blanks
 * and comments; read_entry settles the kind from the first character, then splits the rest into
 * bytes and text. The reading helpers return an empty string for success and a reason otherwise,
 * which read_table pairs with the line number before it stops. Entries read before a fault stay in
 * the table.
 */
#include "text/table.h"

#include <map>

#include "text/utf8.h"

namespace talvenrode::text {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// Reads the hexadecimal bytes of `hex` into `bytes`; "" or what is wrong with them.
std::string read_hex(const std::string& hex, std::vector<std::uint8_t>& bytes) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 6) {
    return "\"" + hex + "\" is not one to three bytes in hexadecimal (82A0)";
  }
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]);
    const int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0)
      return "\"" + hex + "\" is not one to three bytes in hexadecimal (82A0)";
    // Two digits make a byte: "82" gives 8 << 4 | 2, which is 0x82.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return std::string();
}

std::string what_is_not_read(char first) {
  switch (first) {
    case '!':
      return "table switching (!) is not read";
    case '$':
      return "linked entries ($) are not read";
    case '@':
      return "table names (@) are not read";
    default:
      return "it is no entry (HEX=text, /HEX, *HEX) nor a comment (#)";
  }
}

/// Reads the entry on `line` into `entry`; "" or what is wrong with it.
std::string read_entry(const std::string& line, TableEntry& entry) {
  std::size_t at = 0;
  if (line[0] == '/') {
    entry.kind = TableEntryKind::kEnd;
    at = 1;
  } else if (line[0] == '*') {
    entry.kind = TableEntryKind::kLineEnd;
    at = 1;
  } else if (hex_digit(line[0]) < 0) {
    return what_is_not_read(line[0]);
  }
  const std::size_t equals = line.find('=', at);
  // Only the first "=" splits, so the text may hold more of them. Without one the count is npos,
  // which takes the rest of the line: "/FF" gives "FF".
  const std::string hex = line.substr(at, equals == std::string::npos ? equals : equals - at);
  if (const std::string wrong = read_hex(hex, entry.bytes); !wrong.empty()) return wrong;
  if (equals != std::string::npos) entry.text = line.substr(equals + 1);
  // Line ends and end tokens may go without a name; a plain entry may not, so "82A0" and "82A0="
  // are both refused.
  if (entry.kind == TableEntryKind::kText && entry.text.empty()) {
    return "the entry of " + hex + " gives no text";
  }
  std::size_t bad = 0;
  if (!valid_utf8(entry.text, bad)) return "its text is not UTF-8";
  return std::string();
}

}  // namespace

bool read_table(const std::string& text, Table& table, TableError& error) {
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::map<std::vector<std::uint8_t>, int> defined;  // the line of each sequence
  for (int number = 1; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    TableEntry entry;
    entry.line = number;
    if (std::string wrong = read_entry(line, entry); !wrong.empty()) {
      error = {number, std::move(wrong)};
      return false;
    }
    // The key is the bytes alone, whatever the kind: "FF=x" and "/FF" in one table clash, and the
    // second is refused.
    const auto [it, added] = defined.emplace(entry.bytes, number);
    if (!added) {
      error = {number, "its bytes are defined already, on line " + std::to_string(it->second)};
      return false;
    }
    table.entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace talvenrode::text
