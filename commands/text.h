#ifndef COMMANDS_TEXT_H
#define COMMANDS_TEXT_H

// The text of the game's files, as text dump and text insert ask for it: the script of
// its runs written whole, and an edited script put back within each string's budget
// through insert's plan and read-back. The work on the text is text/text_commands.h's.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "commands/input_problem.h"
#include "commands/insert.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"
#include "text/script.h"
#include "text/text_commands.h"

namespace talvenrode::commands {

enum class TextFault {
  kTooLarge,     // the table or script `shown` holds more than `most` bytes
  kTableLine,    // line `line` of the table `shown` is wrong: `what`
  kScriptLine,   // line `line` of the script `shown` is wrong: `what`
  kUnknownName,  // dump: no used slot of the D88 file `shown` has the name `name`
};

/// What text dump and text insert refuse of their tables and script.
struct TextProblem {
  TextFault fault = TextFault::kTooLarge;
  std::string shown;
  std::uint64_t most = 0;
  int line = 0;
  std::string what;
  std::string name;
};

/// An entry of the script that text insert refuses, with what its words name: the entry,
/// for kOverlaps the earlier entry, the script, whether tables encode the text, and the
/// D88 file.
struct EntryRefused {
  text::TextRefusal refusal;
  text::TextEntry entry;
  text::TextEntry other;
  std::string script;
  bool tables = false;
  std::string d88;
};

using TextProblemOf =
    std::variant<InputProblem, WriteProblem, EditProblem, TextProblem, EntryRefused>;

struct TextDumpRequest {
  Source input;                    // the D88 file
  std::vector<std::string> names;  // files by name or path; none: every file
  std::vector<Source> tables;      // none: Shift_JIS
  int min = text::kDefaultMin;
  bool json = false;
  /// Where the script goes: WholeOutput::named (with "the script"; "-" may be a terminal),
  /// or to_sink.
  WholeOutput output;
};

struct TextDumpResult {
  Report<TextProblemOf> report;
  std::vector<text::TextEntry> entries;
  int files = 0;       // files looked through
  std::string output;  // as named: its path, or "standard output"
  bool written = false;
};

TextDumpResult text_dump(const TextDumpRequest& request);

struct TextInsertRequest {
  Source input;   // the D88 file
  Source script;  // as text dump wrote it and edited
  std::vector<Source> tables;
  int pad = -1;  // the byte to pad with; -1: the entry's end byte, or the codec's space
  /// Where the new D88 file goes; none: nothing is written, as with `dry_run`.
  std::optional<WholeOutput> output;
  bool dry_run = false;
};

struct TextInsertResult {
  Report<TextProblemOf> report;
  std::vector<text::TextEntry> changed;  // the entries written, in the script's order
  std::uint64_t files = 0;               // files changed
  std::uint64_t unchanged = 0;           // entries whose text is as dumped
  PlannedEdits planned;
  std::string output;  // as named: "" (none), its path, or "standard output"
  bool written = false;
};

TextInsertResult text_insert(const TextInsertRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_TEXT_H
