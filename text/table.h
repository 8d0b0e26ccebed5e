#ifndef TEXT_TABLE_H
#define TEXT_TABLE_H

/// Table files
/// ===========
///
/// A table file says which bytes of a game's text stand for which characters, one entry a
/// line, in the form the ROM-hacking community's table files have:
///   82A0=あ        bytes (one to three, in hexadecimal) and the text they stand for
///   F0=<wait>      a control code: its name, written in the script as it is given
///   /FF            an end token, which ends a string (/FF=<end>: with a name, unused)
///   *0A            a line end (*0A=<br>: named so in the script), after which the script
///                  breaks its line
///   # a comment    a line that starts with #, and a blank line, are skipped
/// The file is UTF-8 (a byte order mark before it is skipped), its lines ended by LF or
/// CR LF. Table switching (!), linked entries ($) and table names (@) are not read: a
/// table that has them is refused, naming the line, as is a sequence defined twice.

#include <cstdint>
#include <string>
#include <vector>

namespace talvenrode::text {

enum class TableEntryKind { kText, kLineEnd, kEnd };

struct TableEntry {
  std::vector<std::uint8_t> bytes;  // 1..3
  std::string text;                 // UTF-8; empty for a line end or end token without a name
  TableEntryKind kind = TableEntryKind::kText;
  int line = 0;
};

struct Table {
  std::vector<TableEntry> entries;  // in the order of their lines
};

/// What is wrong with a table file: the line (from 1) and the reason.
struct TableError {
  int line = 0;
  std::string what;
};

/// Reads the table file whose bytes are `text` into `table`. False, with `error`, when a
/// line is no entry this reader takes.
bool read_table(const std::string& text, Table& table, TableError& error);

}  // namespace talvenrode::text

#endif  // TEXT_TABLE_H
