// talvenrode text dump <d88file> [NAME|PATH]... [--table FILE.tbl]... [--min N] [--json]
// [-o SCRIPT] and talvenrode text insert <d88file> SCRIPT [--table FILE.tbl]... [--pad BYTE]
// [-o OUT] [-n]: the text of the game's files into a script to edit, and back within each
// string's budget through insert's plan and read-back. The work is the text library's.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/insert.h"
#include "insert/edited_files.h"
#include "insert/insert_plan.h"
#include "platform/file_bytes.h"
#include "platform/output_path.h"
#include "text/codec.h"
#include "text/script.h"
#include "text/table.h"
#include "text/text_commands.h"
#include "text/utf8.h"
#include "toolkit/d88_input.h"
#include "toolkit/edit_options.h"
#include "toolkit/insert_edits.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

// The most a table file or a script may hold: far beyond the text of every file of 64
// disks, so that no input costs more.
constexpr std::size_t kMaxTextFile = 64 << 20;

/// Reads the text file `name` (a table, the script) whole; false, having said why.
bool read_text_file(const std::string& name, std::string& text, Messages& messages) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  const int error = read_file_bytes(fs::u8path(name), kMaxTextFile, bytes, size);
  if (error != 0) {
    messages.error("cannot read " + shown_path(name) + ": " + reason(error));
    return false;
  }
  if (size > kMaxTextFile) {
    messages.error("cannot read " + shown_path(name) + ": it is larger than " +
                   counted(kMaxTextFile, "byte", "bytes"));
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

/// The codec of `tables` (none: Shift_JIS), whose tables it keeps in `read`; null, having
/// said why, when a table cannot be read.
std::unique_ptr<text::Codec> make_codec(const std::vector<std::string>& tables,
                                        std::vector<text::Table>& read, Messages& messages) {
  if (tables.empty()) return text::shift_jis_codec();
  read.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    std::string bytes;
    if (!read_text_file(tables[i], bytes, messages)) return nullptr;
    text::TableError error;
    if (!text::read_table(bytes, read[i], error)) {
      messages.error(shown_path(tables[i]) + ":" + std::to_string(error.line) + ": " + error.what);
      return nullptr;
    }
  }
  return text::table_codec(read);
}

/// "0x01A0", as entries name their offsets.
std::string offset_name(int offset) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "0x";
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
  const int digits = c > 0xFFFF ? 6 : 4;
  for (int i = digits - 1; i >= 0; --i) name += kHex[(c >> (4 * i)) & 0xF];
  if (c >= 0x20 && c != 0x7F && c != 0xFFFFFFFF) {
    name += " \"";
    text::append_utf8(name, c);
    name += "\"";
  }
  return name;
}

// ---- text dump --------------------------------------------------------------------------

struct DumpOptions {
  std::string input;
  std::vector<std::string> names;
  std::vector<std::string> tables;
  int min = text::kDefaultMin;
  bool json = false;
  std::string output;
  bool output_given = false;
};

/// The D88 file, the script where there is one, and the tables, as standard output is
/// held against them.
std::vector<ReadInput> files_read(const D88Input& input, const std::string* script,
                                  const std::vector<std::string>& tables) {
  std::vector<ReadInput> read = {{input.file(), "the D88 file"}};
  if (script != nullptr) read.push_back({fs::u8path(*script), "the script"});
  for (const std::string& table : tables) read.push_back({fs::u8path(table), "a table"});
  return read;
}

int run_dump(const DumpOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  D88Input input(options.input);
  if (!standard_output_apart(files_read(input, nullptr, options.tables), messages)) {
    return kExitError;
  }
  // Without -o, standard output: the same bytes there as in a file, on every platform.
  const std::string name = options.output_given ? options.output : std::string("-");
  OutputPath output = prepare_output(fs::u8path(name));
  if (!output.ok() && output.problem != OutputProblem::kTerminal) {
    messages.error(output_refused(output, name, "the script"));
    return kExitError;
  }
  for (const std::string& table : options.tables) {
    if (replaces(output, fs::u8path(table))) {
      messages.error("will not overwrite " + shown_path(name) + ": it is a table being read");
      return kExitError;
    }
  }
  std::vector<text::Table> tables;
  const std::unique_ptr<text::Codec> codec = make_codec(options.tables, tables, messages);
  if (!codec) return kExitError;
  if (!input.open(Reading::kAsNeeded, messages)) return kExitError;
  if (replaces(output, input.file())) {
    messages.error("will not overwrite " + shown_path(name) + ": it is the D88 file being read");
    return kExitError;
  }
  text::DumpRequest request;
  request.d88 = &input.d88();
  request.names = options.names;
  request.codec = codec.get();
  request.min = options.min;
  const text::DumpResult result = text::dump_text(request);
  if (result.read_error != 0) {
    messages.error("cannot read " + input.shown() + ": " + reason(result.read_error));
    return kExitError;
  }
  for (const std::string& unknown : result.unknown) {
    messages.error(shown_path(unknown) + ": no used slot of " + input.shown() + " has this name");
  }
  if (!result.unknown.empty()) return kExitError;
  const std::string script =
      options.json ? text::script_json(result.entries) : text::write_script(result.entries);
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
  if (!write_whole_output(contents, output, name, "the script", out, messages)) return kExitError;
  if (!output.standard_output) {
    messages.print(out, "wrote " + shown_output(output, name) + ": " +
                            counted(result.entries.size(), "entry", "entries") + " of " +
                            counted(static_cast<std::uint64_t>(result.files), "file", "files") +
                            "\n");
  }
  return messages.failed() ? kExitError : kExitOk;
}

// ---- text insert ------------------------------------------------------------------------

struct TextInsertOptions {
  std::string input;
  std::string script;
  std::vector<std::string> tables;
  int pad = -1;
  std::string output;
  bool output_given = false;
  bool dry_run = false;
};

std::string refusal_text(const text::TextRefusal& refusal,
                         const std::vector<text::TextEntry>& entries,
                         const TextInsertOptions& options, const std::string& d88) {
  const text::TextEntry& entry = entries[refusal.entry];
  const std::string name = entry_name(entry) + ": ";
  const std::string place = shown_path(options.script) + ":" + std::to_string(refusal.line) + ":" +
                            std::to_string(refusal.column);
  switch (refusal.kind) {
    case text::TextRefusalKind::kNoSuchFile:
      return name + "no used slot of " + d88 + " has this path";
    case text::TextRefusalKind::kPastFile:
      return name + "its budget of " +
             counted(static_cast<std::uint64_t>(entry.budget), "byte", "bytes") +
             " reaches past the end of the file, which has " +
             grouped(static_cast<std::uint64_t>(refusal.file_size));
    case text::TextRefusalKind::kOverlaps:
      return name + "its budget overlaps that of " + entry_name(entries[refusal.other]) +
             " (line " + std::to_string(entries[refusal.other].line) + ")";
    case text::TextRefusalKind::kStale:
      return name +
             "its bytes on the disk are no longer those dumped (their CRC-32 differs); "
             "dump the text of this D88 file again";
    case text::TextRefusalKind::kCannotEncode:
      return name + character_name(refusal.character) + " (" + place + ") " +
             (options.tables.empty() ? "has no code in Shift_JIS" : "is in none of the tables");
    case text::TextRefusalKind::kBadEscape:
      return name + "\"<$\" (" + place +
             ") begins no escape; a byte is written <$0D>, and a \"<\" as \"<<\"";
    case text::TextRefusalKind::kTooLong:
      return name + "the text needs " + grouped(static_cast<std::uint64_t>(refusal.needed)) +
             " bytes, its budget is " + grouped(static_cast<std::uint64_t>(entry.budget));
  }
  return name;
}

int run_text_insert(const TextInsertOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  if (!standard_output_apart(files_read(D88Input(options.input), &options.script, options.tables),
                             messages)) {
    return kExitError;
  }
  OutputPath output;
  if (options.output_given) {
    if (!prepare_whole_output(options.output, "the D88 file", output, messages)) return kExitError;
    std::vector<std::string> read = options.tables;
    read.push_back(options.script);
    for (const std::string& file : read) {
      if (replaces(output, fs::u8path(file))) {
        messages.error("will not overwrite " + shown_path(options.output) + ": it is " +
                       (file == options.script ? "the script" : "a table") + " being read");
        return kExitError;
      }
    }
  }
  const std::string shown =
      options.output_given ? shown_output(output, options.output) : std::string();
  const auto nothing_written = [&] {
    messages.error(shown.empty() ? std::string("nothing written") : "nothing written to " + shown);
    return kExitError;
  };
  std::vector<text::Table> tables;
  const std::unique_ptr<text::Codec> codec = make_codec(options.tables, tables, messages);
  if (!codec) return kExitError;
  std::string script;
  if (!read_text_file(options.script, script, messages)) return kExitError;
  std::vector<text::TextEntry> entries;
  text::ScriptError wrong;
  if (!text::read_script(script, entries, wrong)) {
    messages.error(shown_path(options.script) + ":" + std::to_string(wrong.line) + ": " +
                   wrong.what);
    return kExitError;
  }

  D88Input input(options.input);
  if (!input.open(Reading::kToCopy, messages)) return kExitError;
  d88::D88File& d88 = input.d88();
  std::vector<std::uint8_t> from_file;
  commands::Report<commands::InsertProblem> held_report;
  std::vector<std::uint8_t>* const images = commands::held_images(input, from_file, held_report);
  print_report(held_report, wording::insert_words, messages);
  if (images == nullptr) return kExitError;
  std::vector<std::uint8_t>& held = *images;
  text::TextInsertRequest request;
  request.d88 = &d88;
  request.entries = &entries;
  request.codec = codec.get();
  request.pad = options.pad;
  const text::TextInsertResult result = text::plan_text_insert(request);
  if (result.read_error != 0) {
    messages.error("cannot read " + input.shown() + ": " + reason(result.read_error));
    return kExitError;
  }
  for (const text::TextRefusal& refusal : result.refusals) {
    messages.error(refusal_text(refusal, entries, options, input.shown()));
  }
  if (!result.refusals.empty()) return nothing_written();

  // The files the entries make go back as every insert puts files back.
  std::vector<commands::GivenFile> files;
  for (const auto& [path, bytes] : result.files) files.push_back({path, bytes});
  commands::Report<commands::InsertProblem> plan_report;
  commands::PlannedEdits planned;
  const bool planned_ok =
      commands::plan_edits(d88, held, commands::Edits::given(std::move(files), InsertOptions()),
                           input.shown(), shown, plan_report, planned);
  print_report(plan_report, wording::insert_words, messages);
  if (!planned_ok) return kExitError;
  warn_of_links(output, options.output, messages);
  NewD88File contents(d88, held);
  if (!options.dry_run &&
      !write_whole_output(contents, output, options.output, input.shown(), out, messages)) {
    return kExitError;
  }
  std::string text;
  for (const std::size_t i : result.changed) {
    const text::TextEntry& entry = entries[i];
    text += entry_name(entry) + ": written (budget " +
            counted(static_cast<std::uint64_t>(entry.budget), "byte", "bytes") + ")\n";
  }
  text += std::string(options.dry_run ? "would write " : "wrote ") +
          (shown.empty() ? std::string("a new D88 file") : shown) + ": " +
          counted(result.changed.size(), "entry", "entries") + " changed in " +
          counted(result.files.size(), "file", "files") + ", " +
          grouped(static_cast<std::uint64_t>(result.unchanged)) + " unchanged\n";
  messages.print(output.standard_output ? err : out, text);
  return messages.failed() ? kExitError : kExitOk;
}

// ---- The command line -------------------------------------------------------------------

void add_tables(CLI::App& command, std::vector<std::string>& tables) {
  command
      .add_option("--table", tables,
                  "Decode and encode through the table file FILE.tbl instead of Shift_JIS; may be "
                  "given again, the first table that defines a sequence winning")
      ->type_name("FILE.tbl")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->expected(1)
      ->allow_extra_args(false);
}

Subcommand add_dump(CLI::App& text) {
  CLI::App* command = text.add_subcommand(
      "dump", "Write the runs of text in the game's files into a script to edit");
  const auto options = std::make_shared<DumpOptions>();
  command->add_option("d88file", options->input, "The D88 file to read, or - for standard input")
      ->required();
  command
      ->add_option("names", options->names,
                   "Dump only these files, by name (FILE001A, of every disk that has it) or by "
                   "path (000/FILE001A)")
      ->type_name("NAME|PATH");
  add_tables(*command, options->tables);
  command
      ->add_option("--min", options->min,
                   "The fewest characters a run of text has (default " +
                       std::to_string(text::kDefaultMin) + ")")
      ->type_name("N")
      ->check(CLI::Range(1, 1000).description(""));
  command->add_flag("--json", options->json, "Write the entries as JSON, for a program to read");
  CLI::Option* output =
      command
          ->add_option("-o,--output", options->output,
                       "Write the script to SCRIPT instead of standard output: a regular file "
                       "is replaced whole and keeps its mode, a link is followed to its file")
          ->type_name("SCRIPT");
  command->parse_complete_callback(
      [options, output] { options->output_given = output->count() > 0; });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_dump(*options, out, err);
          }};
}

Subcommand add_text_insert(CLI::App& text) {
  CLI::App* command = text.add_subcommand(
      "insert", "Put the edited text of a script back into a copy of the D88 file");
  const auto options = std::make_shared<TextInsertOptions>();
  command
      ->add_option("d88file", options->input,
                   "The D88 file the script was dumped from, or - for standard input")
      ->required();
  command->add_option("script", options->script, "The script, as text dump wrote it and edited")
      ->type_name("SCRIPT")
      ->required();
  add_tables(*command, options->tables);
  const CLI::Validator byte(
      [](std::string& value) {
        const std::string digits = value.compare(0, 2, "0x") == 0 ? value.substr(2) : value;
        if (digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          return value + " is not a byte in hexadecimal (00, 0x20)";
        }
        return std::string();
      },
      "");
  command
      ->add_option_function<std::string>(
          "--pad",
          [options](const std::string& value) {
            const std::string digits = value.compare(0, 2, "0x") == 0 ? value.substr(2) : value;
            options->pad = std::stoi(digits, nullptr, 16);
          },
          "Fill what an entry leaves of its budget after its end byte with BYTE (hexadecimal); "
          "by default the end byte itself, or a space where there is none")
      ->type_name("BYTE")
      ->check(byte);
  CLI::Option* output = add_d88_output_option(*command, options->output);
  add_dry_run_option(*command, options->dry_run);
  command->parse_complete_callback([options, output] {
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_text_insert(*options, out, err);
          }};
}

}  // namespace

Subcommand add_text(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "text", "Dump the text of the game's files into a script, and put it back");
  command->require_subcommand(1);
  const auto subcommands = std::make_shared<std::vector<Subcommand>>(
      std::vector<Subcommand>{add_dump(*command), add_text_insert(*command)});
  return {command, [subcommands](std::ostream& out, std::ostream& err, const Console& console) {
            for (const Subcommand& subcommand : *subcommands) {
              if (subcommand.command->parsed()) return subcommand.run(out, err, console);
            }
            return kExitUsage;  // require_subcommand(1) leaves no way here
          }};
}

}  // namespace talvenrode::toolkit
