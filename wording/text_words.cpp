/*
 * Words what text dump and text insert report, both their problems and their closing summaries.
 * text_words picks a function by the type in the problem variant; refusals of single entries go to
 * refusal_text, which opens each message with entry_name so the user can find the entry. The
 * summaries end their lines with a newline, while the problem words built here leave it to the
 * caller.
 */
#include "wording/text_words.h"

#include <cstdint>
#include <type_traits>
#include <variant>

#include "platform/path_text.h"
#include "text/utf8.h"
#include "view/numbers.h"
#include "wording/input_words.h"
#include "wording/insert_words.h"
#include "wording/output_words.h"

namespace talvenrode::wording {
namespace {

/// "0x01A0", as entries name their offsets.
std::string offset_name(int offset) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "0x";
  // Takes four hex digits from the top: 0x1A0 gives 0, 1, A and 0, so "0x01A0". Bits above the
  // lowest 16 are not shown.
  for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(offset >> shift) & 0xF];
  return name;
}

std::string entry_name(const text::TextEntry& entry) {
  return shown_path(entry.path) + " at " + offset_name(entry.offset);
}

/// U+2603 "☃"
std::string character_name(char32_t c) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  // Four digits cover the characters up to U+FFFF; anything above gets six, so 0x1F600 is written
  // "U+01F600".
  const int digits = c > 0xFFFF ? 6 : 4;
  for (int i = digits - 1; i >= 0; --i) name += kHex[(c >> (4 * i)) & 0xF];
  // Values below 0x20 and 0x7F are control characters that would disturb the message, and
  // 0xFFFFFFFF lies beyond the last Unicode code point, so for these only the number is given.
  if (c >= 0x20 && c != 0x7F && c != 0xFFFFFFFF) {
    name += " \"";
    text::append_utf8(name, c);
    name += "\"";
  }
  return name;
}

std::string refusal_text(const commands::EntryRefused& refused) {
  const text::TextRefusal& refusal = refused.refusal;
  const text::TextEntry& entry = refused.entry;
  const std::string name = entry_name(entry) + ": ";
  // Script, line and column, as in "script.txt:12:5". Only the cases that point at a character in
  // the text use it; an overlap cites the other entry's own line instead.
  const std::string place =
      refused.script + ":" + std::to_string(refusal.line) + ":" + std::to_string(refusal.column);
  switch (refusal.kind) {
    case text::TextRefusalKind::kNoSuchFile:
      return name + "no used slot of " + refused.d88 + " has this path";
    case text::TextRefusalKind::kPastFile:
      return name + "its budget of " +
             counted(static_cast<std::uint64_t>(entry.budget), "byte", "bytes") +
             " reaches past the end of the file, which has " +
             grouped(static_cast<std::uint64_t>(refusal.file_size));
    case text::TextRefusalKind::kOverlaps:
      return name + "its budget overlaps that of " + entry_name(refused.other) + " (line " +
             std::to_string(refused.other.line) + ")";
    case text::TextRefusalKind::kStale:
      return name +
             "its bytes on the disk are no longer those dumped (their CRC-32 differs); "
             "dump the text of this D88 file again";
    case text::TextRefusalKind::kCannotEncode:
      // Without tables the text is encoded as Shift_JIS, so the message names whichever of the two
      // lacked the character.
      return name + character_name(refusal.character) + " (" + place + ") " +
             (!refused.tables ? "has no code in Shift_JIS" : "is in none of the tables");
    case text::TextRefusalKind::kBadEscape:
      return name + "\"<$\" (" + place +
             ") begins no escape; a byte is written <$0D>, and a \"<\" as \"<<\"";
    case text::TextRefusalKind::kTooLong:
      // Both figures are in bytes of encoded text, not characters: a text needing 14 bytes does
      // not fit a budget of 12.
      return name + "the text needs " + grouped(static_cast<std::uint64_t>(refusal.needed)) +
             " bytes, its budget is " + grouped(static_cast<std::uint64_t>(entry.budget));
  }
  return name;
}

std::string text_problem_words(const commands::TextProblem& problem) {
  switch (problem.fault) {
    case commands::TextFault::kTooLarge:
      return "cannot read " + problem.shown + ": it is larger than " +
             counted(problem.most, "byte", "bytes");
    case commands::TextFault::kTableLine:
    case commands::TextFault::kScriptLine:
      return problem.shown + ":" + std::to_string(problem.line) + ": " + problem.what;
    case commands::TextFault::kUnknownName:
      // In this case `shown` is the D88 file that was searched and `name` the path that was
      // sought; in the cases above, `shown` is the file at fault.
      return shown_path(problem.name) + ": no used slot of " + problem.shown + " has this name";
  }
  return problem.shown;
}

}  // namespace

std::string text_words(const commands::TextProblemOf& problem) {
  return std::visit(
      [](const auto& found) -> std::string {
        using Found = std::decay_t<decltype(found)>;
        if constexpr (std::is_same_v<Found, commands::InputProblem>) {
          return input_words(found);
        } else if constexpr (std::is_same_v<Found, commands::WriteProblem>) {
          return write_words(found);
        } else if constexpr (std::is_same_v<Found, commands::EditProblem>) {
          return edit_words(found);
        } else if constexpr (std::is_same_v<Found, commands::TextProblem>) {
          return text_problem_words(found);
        } else {
          // Takes whatever type has no branch above, which must be one refusal_text accepts. A new
          // alternative of the variant needs its own branch.
          return refusal_text(found);
        }
      },
      problem);
}

std::string text_dump_summary(const commands::TextDumpResult& result) {
  return "wrote " + result.output + ": " + counted(result.entries.size(), "entry", "entries") +
         " of " + counted(static_cast<std::uint64_t>(result.files), "file", "files") + "\n";
}

std::string text_insert_summary(const commands::TextInsertResult& result, bool dry_run) {
  std::string text;
  // Entry lines come before the total, in the order of result.changed; when nothing changed, only
  // the total is left.
  for (const text::TextEntry& entry : result.changed) {
    text += entry_name(entry) + ": written (budget " +
            counted(static_cast<std::uint64_t>(entry.budget), "byte", "bytes") + ")\n";
  }
  // For three entries in two files with ten left alone: "wrote new.d88: 3 entries changed in 2
  // files, 10 unchanged". A dry run changes only the opening verb.
  text += std::string(dry_run ? "would write " : "wrote ") +
          (result.output.empty() ? std::string("a new D88 file") : result.output) + ": " +
          counted(result.changed.size(), "entry", "entries") + " changed in " +
          counted(result.files, "file", "files") + ", " + grouped(result.unchanged) +
          " unchanged\n";
  return text;
}

}  // namespace talvenrode::wording
