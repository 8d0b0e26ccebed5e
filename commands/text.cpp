// As in insert.cpp: GCC takes the enum of a variant's other kinds for "maybe
// uninitialized" where a vector of notices grows, a known false positive of std::variant's
// move under optimization. Before the headers, where the template lies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "commands/text.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <utility>

#include "commands/d88_input.h"
#include "platform/contents.h"
#include "platform/file_bytes.h"
#include "platform/path_text.h"
#include "text/codec.h"
#include "text/table.h"

namespace talvenrode::commands {
namespace {

// The most a table file or a script may hold: far beyond the text of every file of 64
// disks, so that no input costs more.
constexpr std::size_t kMaxTextFile = 64 << 20;

/// A table or the script as a file that an output may not replace: none in memory.
std::filesystem::path text_file(const Source& source) {
  return source.in_memory() ? std::filesystem::path() : std::filesystem::u8path(source.argument());
}

// Chooses between shown() and shown_path() by the same in_memory() test as text_file, so a message
// names a source in memory by its own label and a file by its path.
std::string text_shown(const Source& source) {
  return source.in_memory() ? source.shown() : shown_path(source.argument());
}

// Sets what the faults here share; the caller then adds `line`, `what` or `name` where the fault
// needs them. `most` matters for kTooLarge only and stays 0 otherwise.
TextProblem text_problem(TextFault fault, std::string shown, std::uint64_t most = 0) {
  TextProblem problem;
  problem.fault = fault;
  problem.shown = std::move(shown);
  problem.most = most;
  return problem;
}

InputProblem unread(const std::string& shown, int error) { return unreadable(shown, error); }

/// Reads the text file `source` (a table, the script) whole; false, having said why.
bool read_text(const Source& source, std::string& text, Report<TextProblemOf>& report) {
  if (source.in_memory()) {
    const std::vector<std::uint8_t>& bytes = source.bytes();
    // Bytes in memory meet the same limit as a file, checked before they are copied into `text`.
    // Exactly kMaxTextFile bytes still pass.
    if (bytes.size() > kMaxTextFile) {
      report.error(text_problem(TextFault::kTooLarge, text_shown(source), kMaxTextFile));
      return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  // A file over the limit is told by `size`, not by `error`, so both are checked before `bytes` is
  // used.
  const int error = read_file_bytes(text_file(source), kMaxTextFile, bytes, size);
  if (error != 0) {
    report.error(unread(text_shown(source), error));
    return false;
  }
  if (size > kMaxTextFile) {
    report.error(text_problem(TextFault::kTooLarge, text_shown(source), kMaxTextFile));
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

/// The codec of `tables` (none: Shift_JIS), whose tables it keeps in `read`; null, having
/// said why, when a table cannot be read.
std::unique_ptr<text::Codec> make_codec(const std::vector<Source>& tables,
                                        std::vector<text::Table>& read,
                                        Report<TextProblemOf>& report) {
  // With no tables `read` stays empty, and the codec depends on nothing the caller holds.
  if (tables.empty()) return text::shift_jis_codec();
  // Sized once before the loop, so that each table is read straight into its own place and none
  // moves afterwards.
  read.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::string bytes;
    if (!read_text(tables[i], bytes, report)) return nullptr;
    text::TableError error;
    // The first bad table ends the loop: the user hears of one wrong line at a time, with the
    // table's name, the line and what is wrong there.
    if (!text::read_table(bytes, read[i], error)) {
      TextProblem wrong = text_problem(TextFault::kTableLine, text_shown(tables[i]));
      wrong.line = error.line;
      wrong.what = error.what;
      report.error(wrong);
      return nullptr;
    }
  }
  return text::table_codec(read);
}

/// False, having said why, where writing `output` would replace one of `tables`.
bool apart_from_tables(const WholeOutput& output, const std::vector<Source>& tables,
                       Report<TextProblemOf>& report) {
  for (const Source& table : tables) {
    // A table in memory gives an empty path here, which apart_from takes as no file to protect.
    // The first clash ends the check.
    if (!output.apart_from(text_file(table), "a table", report)) return false;
  }
  return true;
}

}  // namespace

// Runs from the cheapest refusals to the write: the output's path, the tables, the D88 file, the
// search, then the script. Each failure returns early with its reason in the report and `written`
// still false, so nothing reaches the output before the whole script exists in memory.
TextDumpResult text_dump(const TextDumpRequest& request) {
  TextDumpResult result;
  // A copy, because prepare() stores what it finds in the output while the request is const.
  WholeOutput output = request.output;
  {
    // The script may go to a terminal.
    Report<WriteProblem> prepared;
    // prepare() refuses a terminal unless allow_terminal() was called. Its report is therefore
    // kept apart: for a terminal it is dropped and the dump goes on, and for any other problem it
    // is handed to the caller.
    if (!output.prepare(prepared) && output.prepared().problem != OutputProblem::kTerminal) {
      result.report.take(prepared);
      return result;
    }
  }
  if (!apart_from_tables(output, request.tables, result.report)) return result;
  // Declared before the codec, so that it is destroyed after it: the codec works from the tables
  // kept here.
  std::vector<text::Table> tables;
  const std::unique_ptr<text::Codec> codec = make_codec(request.tables, tables, result.report);
  if (!codec) return result;
  D88Input input(request.input);
  if (!input.open(Reading::kAsNeeded, result.report)) return result;
  {
    // Unlike the tables, the D88 file is compared only after it has been opened, but still before
    // anything is written.
    if (!output.apart_from(input.file(), "the D88 file", result.report)) return result;
  }
  text::DumpRequest dump;
  dump.d88 = &input.d88();
  dump.names = request.names;
  dump.codec = codec.get();
  dump.min = request.min;
  text::DumpResult found = text::dump_text(dump);
  if (found.read_error != 0) {
    result.report.error(unread(input.shown(), found.read_error));
    return result;
  }
  // Reports each unknown name before giving up, so one run tells of them all. Asked for three
  // names of which one is unknown, the dump writes no script, not even for the two it found.
  for (const std::string& unknown : found.unknown) {
    TextProblem problem = text_problem(TextFault::kUnknownName, input.shown());
    problem.name = unknown;
    result.report.error(problem);
  }
  if (!found.unknown.empty()) return result;
  // Moved only now, so a refused dump hands back no entries. The script below is made from
  // result.entries, not from the emptied `found`.
  result.entries = std::move(found.entries);
  result.files = found.files;
  const std::string script =
      request.json ? text::script_json(result.entries) : text::write_script(result.entries);
  // Given a pointer into `script`, which must therefore stay alive and unchanged until the write
  // is done.
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
  result.written = output.write(contents, "the script", result.report);
  result.output = output.shown();
  return result;
}

// Checks the output, then reads tables and script, then opens the D88 file, so a bad script is
// refused before the disk is touched. The text is planned first into whole changed files, which
// then go through plan_edits; only a plan that passes both is written.
TextInsertResult text_insert(const TextInsertRequest& request) {
  TextInsertResult result;
  // Without an output this is an empty stand-by that is never prepared or written: the function
  // returns before its first use.
  WholeOutput output = request.output.value_or(WholeOutput());
  if (request.output) {
    if (!output.prepare(result.report)) return result;
    if (!apart_from_tables(output, request.tables, result.report)) return result;
    if (!output.apart_from(text_file(request.script), "the script", result.report)) {
      return result;
    }
    // Set this early because the refusals below name the output; it stays empty when none was
    // asked for.
    result.output = output.shown();
  }
  std::vector<text::Table> tables;
  const std::unique_ptr<text::Codec> codec = make_codec(request.tables, tables, result.report);
  if (!codec) return result;
  std::string script;
  if (!read_text(request.script, script, result.report)) return result;
  std::vector<text::TextEntry> entries;
  text::ScriptError wrong;
  // Entries are later referred to by their index in `entries`, so the vector must keep its order
  // and size from here on.
  if (!text::read_script(script, entries, wrong)) {
    TextProblem problem = text_problem(TextFault::kScriptLine, text_shown(request.script));
    problem.line = wrong.line;
    problem.what = wrong.what;
    result.report.error(problem);
    return result;
  }

  D88Input input(request.input);
  if (!input.open(Reading::kToCopy, result.report)) return result;
  std::vector<std::uint8_t> from_file;
  Report<InsertProblem> held_report;
  std::vector<std::uint8_t>* const held = held_images(input, from_file, held_report);
  // Taken before the null check, so that what held_images had to say is kept whether or not it
  // succeeded.
  result.report.take(held_report);
  if (held == nullptr) return result;
  text::TextInsertRequest plan;
  plan.d88 = &input.d88();
  plan.entries = &entries;
  plan.codec = codec.get();
  plan.pad = request.pad;
  text::TextInsertResult planned = text::plan_text_insert(plan);
  if (planned.read_error != 0) {
    result.report.error(unread(input.shown(), planned.read_error));
    return result;
  }
  for (const text::TextRefusal& refusal : planned.refusals) {
    EntryRefused refused;
    refused.refusal = refusal;
    refused.entry = entries[refusal.entry];
    // `other` is an index only for an overlap; for the other kinds refused.other stays a default
    // entry. A refusal with entry 5 and other 2 names entries[5] and the earlier entries[2].
    if (refusal.kind == text::TextRefusalKind::kOverlaps) refused.other = entries[refusal.other];
    refused.script = text_shown(request.script);
    refused.tables = !request.tables.empty();
    refused.d88 = input.shown();
    result.report.error(std::move(refused));
  }
  // All or nothing: one refused entry stops the whole insert, after each refusal has been
  // reported.
  if (!planned.refusals.empty()) {
    result.report.error(nothing_written(result.output));
    return result;
  }

  // The files the entries make go back as every insert puts files back.
  std::vector<GivenFile> files;
  for (auto& [path, bytes] : planned.files) files.push_back({path, std::move(bytes)});
  // Counted before `files` is moved into plan_edits below.
  result.files = files.size();
  Report<InsertProblem> plan_report;
  // Runs for a dry run and without an output too, so both meet the same refusals as a real insert
  // and fill result.planned.
  const bool ok = plan_edits(input.d88(), *held, Edits::given(std::move(files), InsertOptions()),
                             input.shown(), result.output, plan_report, result.planned);
  result.report.take(plan_report);
  if (!ok) return result;
  for (const std::size_t i : planned.changed) result.changed.push_back(entries[i]);
  result.unchanged = static_cast<std::uint64_t>(planned.unchanged);
  if (!request.output) return result;
  output.warn_of_links(result.report);
  NewD88File contents(input.d88(), *held);
  // A dry run stops at the first operand: `written` stays false and the output is not touched,
  // though the link warning above has been given.
  result.written = !request.dry_run && output.write(contents, input.shown(), result.report);
  return result;
}

}  // namespace talvenrode::commands
