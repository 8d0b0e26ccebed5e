// talvenrode text dump <d88file> [NAME|PATH]... [--table FILE.tbl]... [--min N] [--json]
// [-o SCRIPT] and talvenrode text insert <d88file> SCRIPT [--table FILE.tbl]... [--pad BYTE]
// [-o OUT] [-n]: the text of the game's files into a script to edit, and back within each
// string's budget through insert's plan and read-back. The work is commands/text.h's, the
// words wording/text_words.h's.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/text.h"
#include "toolkit/edit_options.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "wording/text_words.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the names, which matters for tables: the first that defines a sequence wins.
std::vector<commands::Source> sources(const std::vector<std::string>& names) {
  std::vector<commands::Source> named;
  for (const std::string& name : names) named.push_back(commands::Source::named(name));
  return named;
}

/// The D88 file, the script where there is one, and the tables, as standard output is
/// held against them.
std::vector<ReadInput> files_read(const std::string& input, const std::string* script,
                                  const std::vector<std::string>& tables) {
  // The path is asked of the Source, as the name may be "-" for standard input, which is no path.
  std::vector<ReadInput> read = {{commands::Source::named(input).file(), "the D88 file"}};
  if (script != nullptr) read.push_back({fs::u8path(*script), "the script"});
  for (const std::string& table : tables) read.push_back({fs::u8path(table), "a table"});
  return read;
}

// ---- text dump --------------------------------------------------------------------------

struct DumpOptions {
  std::string input;
  std::vector<std::string> names;
  std::vector<std::string> tables;
  int min = text::kDefaultMin;
  bool json = false;
  std::string output;
  // Whether -o was on the command line, which `output` alone cannot tell, as it is empty before
  // the parse.
  bool output_given = false;
};

int run_dump(const DumpOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Has to come before text_dump(), which reads these files. The script is not among them, since a
  // dump writes it.
  if (!standard_output_apart(files_read(options.input, nullptr, options.tables), messages)) {
    return kExitError;
  }
  // The request is given a pointer to this sink, so it has to live until the work is done.
  StandardOutputSink sink(out);
  commands::TextDumpRequest request;
  request.input = commands::Source::named(options.input);
  request.names = options.names;
  request.tables = sources(options.tables);
  request.min = options.min;
  request.json = options.json;
  // Without -o, standard output: the same bytes there as in a file, on every platform.
  const std::string name = options.output_given ? options.output : std::string("-");
  request.output = commands::WholeOutput::named(name, "the script", &sink);
  const commands::TextDumpResult result = commands::text_dump(request);
  // Printed before the check for failure, so that the errors are told, and warnings and notes too,
  // whichever way it ended.
  print_report(result.report, wording::text_words, messages);
  if (result.report.failed()) return kExitError;
  // With the script itself on standard output, a summary there would end up inside it.
  if (name != "-") messages.print(out, wording::text_dump_summary(result));
  return messages.failed() ? kExitError : kExitOk;
}

// ---- text insert ------------------------------------------------------------------------

struct TextInsertOptions {
  std::string input;
  std::string script;
  std::vector<std::string> tables;
  // -1 stands for no --pad; a byte given there is 0 to 255.
  int pad = -1;
  std::string output;
  bool output_given = false;
  bool dry_run = false;
};

int run_text_insert(const TextInsertOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Here the script is read, not written, so it is checked along with the D88 file and the tables.
  if (!standard_output_apart(files_read(options.input, &options.script, options.tables),
                             messages)) {
    return kExitError;
  }
  StandardOutputSink sink(out);
  commands::TextInsertRequest request;
  request.input = commands::Source::named(options.input);
  request.script = commands::Source::named(options.script);
  request.tables = sources(options.tables);
  request.pad = options.pad;
  // Without -o the request keeps the output it was constructed with.
  if (options.output_given) {
    request.output = commands::WholeOutput::named(options.output, "the D88 file", &sink);
  }
  request.dry_run = options.dry_run;
  const commands::TextInsertResult result = commands::text_insert(request);
  print_report(result.report, wording::text_words, messages);
  if (result.report.failed()) return kExitError;
  // Standard output holds the D88 file, if it is the output.
  messages.print(options.output_given && options.output == "-" ? err : out,
                 wording::text_insert_summary(result, options.dry_run));
  return messages.failed() ? kExitError : kExitOk;
}

// ---- The command line -------------------------------------------------------------------

void add_tables(CLI::App& command, std::vector<std::string>& tables) {
  // expected(1) without extra arguments makes each --table take just one value. A vector option
  // would otherwise go on to swallow what follows, such as the d88file in "--table a.tbl
  // sample.d88". TakeAll then collects the values of repeated options.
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
  // CLI11 binds the options to these fields by reference and fills them after this function has
  // returned. The callbacks hold copies of the pointer, which keep the fields alive until the run.
  const auto options = std::make_shared<DumpOptions>();
  command->add_option("d88file", options->input, "The D88 file to read, or - for standard input")
      ->required();
  command
      ->add_option("names", options->names,
                   "Dump only these files, by name (FILE001A, of every disk that has it) or by "
                   "path (000/FILE001A)")
      ->type_name("NAME|PATH");
  add_tables(*command, options->tables);
  // The empty description keeps the range out of the help text; values outside 1 to 1000 are still
  // refused.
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
  // Runs once this subcommand's arguments are parsed, when the count of -o is final and before
  // run_dump() needs it.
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
  // A CLI11 validator accepts by returning an empty string, and any other string is the error
  // message. The digits are hexadecimal with or without "0x", so "20" and "0x20" are the same
  // byte. At most two are taken: "100" is refused, and so is "0x" with nothing after it.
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
            // The prefix is taken off again because the validator leaves the value as typed. As it
            // has already let only one or two hexadecimal digits through, stoi() can neither throw
            // nor exceed 255: "0x1A" gives 26.
            const std::string digits = value.compare(0, 2, "0x") == 0 ? value.substr(2) : value;
            options->pad = std::stoi(digits, nullptr, 16);
          },
          "Fill what an entry leaves of its budget after its end byte with BYTE (hexadecimal); "
          "by default the end byte itself, or a space where there is none")
      ->type_name("BYTE")
      ->check(byte);
  CLI::Option* output = add_d88_output_option(*command, options->output);
  add_dry_run_option(*command, options->dry_run);
  // Waits for the end of the parse because -o and the dry-run option may come in either order, and
  // the rule needs both.
  command->parse_complete_callback([options, output] {
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_text_insert(*options, out, err);
          }};
}

}  // namespace

// Adds `text` with its two nested subcommands. The caller gets one Subcommand for the pair, whose
// run passes the call on to the one that was parsed.
Subcommand add_text(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "text", "Dump the text of the game's files into a script, and put it back");
  // Exactly one of the two has to be given, so "text" alone already fails in the parse.
  command->require_subcommand(1);
  // Shared because the returned callback outlives this function and std::function needs a callable
  // that can be copied.
  const auto subcommands = std::make_shared<std::vector<Subcommand>>(
      std::vector<Subcommand>{add_dump(*command), add_text_insert(*command)});
  return {command, [subcommands](std::ostream& out, std::ostream& err, const Console& console) {
            for (const Subcommand& subcommand : *subcommands) {
              // parsed() is true for the subcommand that the command line named, and its own run
              // has the options bound to it.
              if (subcommand.command->parsed()) return subcommand.run(out, err, console);
            }
            return kExitUsage;  // require_subcommand(1) leaves no way here
          }};
}

}  // namespace talvenrode::toolkit
