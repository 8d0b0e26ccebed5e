/*
 * Turns dumped entries into the script's text or JSON, and parses an edited script back into
 * entries. Writing builds the entry lines with hex_of and end_of; reading walks the text line by
 * line, hands a line that begins with "<@" to read_entry_line and gathers the lines after it as
 * that entry's text. Each entry read keeps the number of its own line, from which place_in_script
 * later works out where a byte of its text stands. Reading stops at the first fault.
 */
#include "text/script.h"

#include <nlohmann/json.hpp>

#include "text/codec.h"
#include "text/utf8.h"

namespace talvenrode::text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Fills the digits from the right, so short values get leading zeros and digits beyond `digits`
// are dropped: 0x1A0 in 4 digits gives "01A0".
std::string hex_of(std::uint64_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
  return text;
}

std::string end_of(const std::vector<std::uint8_t>& end) {
  if (end.empty()) return "none";
  std::string text;
  for (const std::uint8_t b : end) text += hex_of(b, 2);
  return text;
}

std::string entry_line(const TextEntry& entry) {
  return "<@ " + entry.path + " 0x" + hex_of(static_cast<std::uint64_t>(entry.offset), 4) +
         " budget=" + std::to_string(entry.budget) + " end=" + end_of(entry.end) +
         " crc32=" + hex_of(entry.crc32, 8) + ">";
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// The value of hexadecimal `text`, of at most `digits` digits, or -1.
std::int64_t read_hex(const std::string& text, std::size_t digits) {
  // The callers' limits on digits keep the value well inside 64 bits: 8 digits reach at most
  // 4294967295, so -1 is left free to mean failure.
  if (text.empty() || text.size() > digits) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (hex_digit(c) < 0) return -1;
    value = value << 4 | hex_digit(c);
  }
  return value;
}

/// The value of `field` ("budget=24") after `name` and "=", or "" when it has another name.
bool value_of(const std::string& field, const std::string& name, std::string& value) {
  if (field.compare(0, name.size() + 1, name + "=") != 0) return false;
  value = field.substr(name.size() + 1);
  return true;
}

/// Reads the entry line `line` into `entry`; "" or what is wrong with it.
std::string read_entry_line(const std::string& line, TextEntry& entry) {
  constexpr char kShape[] =
      "an entry's line is <@ PATH 0xOFFSET budget=BYTES end=HEX|none crc32=HEX>";
  if (line.compare(0, 3, "<@ ") != 0 || line.back() != '>') return kShape;
  std::vector<std::string> fields;
  std::size_t at = 3;
  // Splits at spaces up to the closing ">", a run of spaces counting as one. A path with a space
  // in it would make a sixth field, and the line would be refused.
  while (at < line.size() - 1) {
    std::size_t space = line.find(' ', at);
    if (space == std::string::npos || space > line.size() - 1) space = line.size() - 1;
    if (space > at) fields.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  std::string budget, end, crc;
  if (fields.size() != 5 || fields[1].compare(0, 2, "0x") != 0 ||
      !value_of(fields[2], "budget", budget) || !value_of(fields[3], "end", end) ||
      !value_of(fields[4], "crc32", crc)) {
    return kShape;
  }
  entry.path = fields[0];
  const std::int64_t offset = read_hex(fields[1].substr(2), 4);
  if (offset < 0) return "its offset " + fields[1] + " is not 0x0000..0xFFFF";
  entry.offset = static_cast<int>(offset);
  // The length and the digits are checked before std::stoi runs, so it can neither throw nor
  // overflow.
  if (budget.empty() || budget.size() > 5 ||
      budget.find_first_not_of("0123456789") != std::string::npos || std::stoi(budget) < 1 ||
      std::stoi(budget) > 0xFFFF) {
    return "its budget " + budget + " is not 1..65535 bytes";
  }
  entry.budget = std::stoi(budget);
  if (end != "none") {
    // An empty value fails here too, as read_hex gives -1 for it; an entry without an end mark
    // must say none.
    if (end.size() % 2 != 0 || end.size() > 6 || read_hex(end, 6) < 0) {
      return "its end " + end + " is neither none nor one to three bytes in hexadecimal";
    }
    for (std::size_t i = 0; i < end.size(); i += 2) {
      entry.end.push_back(static_cast<std::uint8_t>(read_hex(end.substr(i, 2), 2)));
    }
  }
  // put_entry takes the end mark's size from the budget in unsigned arithmetic, which would wrap
  // round if this did not hold.
  if (static_cast<int>(entry.end.size()) > entry.budget) {
    return "its end mark is longer than its budget";
  }
  const std::int64_t check = read_hex(crc, 8);
  if (check < 0 || crc.size() != 8) return "its crc32 " + crc + " is not 8 hexadecimal digits";
  entry.crc32 = static_cast<std::uint32_t>(check);
  return std::string();
}

/// Ends `entry`'s text: the line breaks after its last line carry nothing.
void finish(TextEntry& entry) {
  while (!entry.text.empty() && entry.text.back() == '\n') entry.text.pop_back();
}

}  // namespace

std::string write_script(const std::vector<TextEntry>& entries) {
  std::string text = std::string(kScriptFirstLine) + "\n";
  for (const TextEntry& entry : entries) {
    // Read back, the blank line before an entry counts at first as text of the entry above it: "A"
    // becomes "A\n", until finish takes the break off.
    text += "\n" + entry_line(entry) + "\n" + entry.text + "\n";
  }
  return text;
}

std::string script_json(const std::vector<TextEntry>& entries) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const TextEntry& entry : entries) {
    nlohmann::ordered_json json;
    json["path"] = entry.path;
    json["offset"] = entry.offset;
    json["budget"] = entry.budget;
    json["end"] = entry.end.empty() ? std::string() : end_of(entry.end);
    json["crc32"] = hex_of(entry.crc32, 8);
    json["text"] = without_breaks(entry.text);
    all.push_back(std::move(json));
  }
  return all.dump(2) + "\n";
}

bool read_script(const std::string& text, std::vector<TextEntry>& entries, ScriptError& error) {
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::size_t bad = 0;
  if (!valid_utf8(text, bad)) {
    int line = 1;
    for (std::size_t i = 0; i < bad; ++i) line += text[i] == '\n' ? 1 : 0;
    error = {line, "it is not UTF-8"};
    return false;
  }
  TextEntry* entry = nullptr;
  for (int number = 1; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // The CRs of CR LF, and any more an editor left: a CR carries no byte, as a line
    // break does not.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line also begins with "<@", so it must be dealt with before the test for entry
    // lines.
    if (number == 1) {
      if (line != kScriptFirstLine) {
        error = {1, std::string("it does not begin with ") + kScriptFirstLine +
                        ", as a script of text dump does"};
        return false;
      }
      continue;
    }
    if (line.compare(0, 2, "<@") == 0) {
      // This comes before the push_back below, which may move the entries and leave `entry`
      // pointing at freed memory; it is then set anew.
      if (entry != nullptr) finish(*entry);
      TextEntry next;
      next.line = number;
      if (std::string wrong = read_entry_line(line, next); !wrong.empty()) {
        error = {number, std::move(wrong)};
        return false;
      }
      entries.push_back(std::move(next));
      entry = &entries.back();
      continue;
    }
    if (entry == nullptr) {
      if (line.empty()) continue;
      error = {number, "text comes before the first entry's line"};
      return false;
    }
    if (number > entry->line + 1) entry->text += '\n';
    entry->text += line;
  }
  if (text.empty()) {
    error = {1, std::string("it is empty; a script begins with ") + kScriptFirstLine};
    return false;
  }
  if (entry != nullptr) finish(*entry);
  return true;
}

void place_in_script(const TextEntry& entry, std::size_t at, int& line, int& column) {
  line = entry.line + 1;
  column = 1;
  for (std::size_t i = 0; i < at && i < entry.text.size();) {
    if (entry.text[i] == '\n') {
      ++line;
      column = 1;
      ++i;
      continue;
    }
    next_utf8(entry.text, i);
    ++column;
  }
}

}  // namespace talvenrode::text
