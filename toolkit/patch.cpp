// talvenrode patch create|apply|info: BPS patches that know the game's files.
//
//   patch create <original.d88> <modified.d88> -o <patch.bps>
//   patch create <original.d88> -C DIR [the edit options of insert] -o <patch.bps>
//   patch apply  <d88file> <patch.bps> -o <out.d88> [--relocate [--reserve TRACKS]...] [-n]
//   patch info   <patch.bps> [--json]
//
// What a patch is, and in what order apply looks at it, is game_patch/game_patch.h's.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/patch_apply.h"
#include "commands/patch_info.h"
#include "toolkit/edit_options.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/standard_output_sink.h"
#include "toolkit/subcommands.h"
#include "wording/insert_words.h"
#include "wording/patch_apply_words.h"
#include "wording/patch_info_words.h"

namespace talvenrode::toolkit {
namespace {

// Serves both apply and rebase, which differ in the values they set. Rebase adds no option for
// dry_run or relocate, so there they keep their defaults.
struct ApplyCommandOptions {
  std::string input;
  std::string patch;
  std::string output;
  bool output_given = false;
  bool dry_run = false;
  /// patch rebase: the output is a plain BPS patch from the D88 file to what apply makes.
  bool rebase = false;
  RelocateOptions relocate;
};

struct InfoOptions {
  std::string patch;
  bool json = false;
};

// Builds one request for apply or rebase, lets commands::apply_patch do the work, then prints the
// problems and, if there was no failure, the summary. The order matters, as the summary must not
// follow a failed run.
int run_apply(const ApplyCommandOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  StandardOutputSink sink(out);
  commands::ApplyRequest request;
  request.input = commands::Source::named(options.input);
  request.patch = commands::Source::named(options.patch);
  // Without -o the request keeps its default output. That is the case of a dry run.
  if (options.output_given) {
    request.output = commands::WholeOutput::named(
        options.output, options.rebase ? "the patch" : "the D88 file", &sink);
  }
  request.dry_run = options.dry_run;
  request.rebase = options.rebase;
  request.relocate = options.relocate;
  // The check is handed over to be called before the inputs are read. It captures request and
  // messages by reference, so both must live through apply_patch. It names both inputs, since
  // either may be standard input.
  request.before_reading = [&] {
    return standard_output_apart(
        {{request.input.file(), "the D88 file"}, {request.patch.file(), "the patch"}}, messages);
  };
  const commands::ApplyResult result = commands::apply_patch(request);
  // The same words insert uses for refusals and changes, so both commands describe an edit alike.
  // The problems and the summary both take them.
  const wording::InsertWords insert{wording::refusal_words, wording::change_words};
  // A lambda, because the words for one problem also depend on the whole result and the insert
  // words, while print_report passes the problem alone.
  print_report(
      result.report,
      [&](const commands::ApplyProblem& problem) {
        return wording::apply_problem_words(problem, result, insert);
      },
      messages);
  // A stopped run counts as an error even when the report itself has not failed, so both are
  // tested before the summary.
  if (result.stopped || result.report.failed()) return kExitError;
  // Standard output holds the D88 file, if it is the output.
  messages.print(result.to_standard_output ? err : out, wording::applied_text(result, insert));
  // Printing the summary can fail too, so messages is asked again: a run whose work succeeded
  // still ends in an error if its summary could not be written.
  return messages.failed() ? kExitError : kExitOk;
}

int run_info(const InfoOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  const commands::InfoRequest request{commands::Source::named(options.patch)};
  // There is no before_reading here, so the check is called directly, ahead of patch_info, and a
  // refusal returns at once.
  if (!standard_output_apart({{request.patch.file(), "the patch"}}, messages)) return kExitError;
  const commands::InfoResult result = commands::patch_info(request);
  print_report(result.report, wording::info_problem_words, messages);
  if (result.report.failed()) return kExitError;
  messages.print(out, options.json ? wording::info_json(request.patch.argument(), result)
                                   : wording::info_text(request.patch.shown(), result));
  return messages.failed() ? kExitError : kExitOk;
}

// ---- The command line -------------------------------------------------------------------

Subcommand add_apply(CLI::App& patch) {
  CLI::App* command = patch.add_subcommand(
      "apply", "Apply a BPS patch to a D88 file, or carry it over to another dump");
  const auto options = std::make_shared<ApplyCommandOptions>();
  command->add_option("d88file", options->input, "The D88 file to patch, or - for standard input")
      ->required();
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  // Not marked required, unlike in rebase, because a dry run may go without it. The callback after
  // parsing enforces the rule, and needs this pointer to do so.
  CLI::Option* output =
      command
          ->add_option("-o,--output", options->output,
                       "Write the patched D88 file to OUT (may be the input): a regular file is "
                       "replaced whole and keeps its mode, a link is followed to its file, a "
                       "directory, FIFO or device is refused, and - is standard output")
          ->type_name("OUT");
  // Kept in a variable so that --reserve can depend on it: reserving tracks without --relocate is
  // refused while parsing.
  CLI::Option* relocate = command->add_flag(
      "--relocate", options->relocate.relocate,
      "On another dump, place a file the patch moves, adds or grows over bytes the dump holds "
      "for something else in the first run of free units that holds it instead, as insert "
      "--relocate would, and point its catalogue entry there");
  add_reserve_option(*command, options->relocate.reserved,
                     "Keep files that --relocate places off a track (10) or a range of tracks "
                     "(10-14), of 0 to 78; may be given again")
      ->needs(relocate);
  add_dry_run_option(*command, options->dry_run);
  command->footer(
      "A D88 file other than the patch's source, of the same size, is patched when the patch's "
      "manifest shows that every file it changes reads back as it makes it, and every other "
      "file as it was, and every file it moves, adds or grows lands on bytes free in the dump "
      "(or as the patch's source holds them).");
  // Runs once this subcommand's options are parsed, since whether -o is needed depends on -n,
  // which may come before or after it. It also takes output_given, which no option fills and
  // run_apply reads.
  command->parse_complete_callback([options, output] {
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_apply(*options, out, err);
          }};
}

Subcommand add_rebase(CLI::App& patch) {
  CLI::App* command = patch.add_subcommand(
      "rebase", "Make a plain BPS patch whose source is this dump, from a patch of another");
  // The same options type as apply, with two values fixed before parsing. output_given can be true
  // from the start, because -o is required below and parsing fails without it.
  const auto options = std::make_shared<ApplyCommandOptions>();
  options->rebase = true;
  options->output_given = true;
  // Positionals are filled in the order they are added. Here the patch comes first and the D88
  // file second, the reverse of apply, so swapping these two calls would change the command line.
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  command->add_option("d88file", options->input, "The D88 file the new patch starts from")
      ->required();
  command
      ->add_option("-o,--output", options->output,
                   "Write the new patch to FILE: a regular file is replaced whole and keeps its "
                   "mode, a link is followed to its file, a directory, FIFO or device is "
                   "refused, and - is standard output")
      ->type_name("FILE")
      ->required();
  command->footer(
      "The new patch makes what patch apply makes of the D88 file, refused for the same "
      "reasons, and any BPS patcher applies it to exactly that D88 file.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_apply(*options, out, err);
          }};
}

Subcommand add_info(CLI::App& patch) {
  CLI::App* command =
      patch.add_subcommand("info", "Say what a BPS patch makes, and which files it changes");
  const auto options = std::make_shared<InfoOptions>();
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of lines");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_info(*options, out, err);
          }};
}

}  // namespace

// Nests the four subcommands below patch and returns one Subcommand whose run passes the work on
// to the one that was typed.
Subcommand add_patch(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("patch", "Make and apply BPS patches that know the game's files");
  // Exactly one must be given: a bare "patch" is a parse error and never reaches the run lambda.
  command->require_subcommand(1);
  // The run lambda shares this list, and with it each subcommand's own run function and the
  // options that function holds.
  const auto subcommands = std::make_shared<std::vector<Subcommand>>(std::vector<Subcommand>{
      add_patch_create(*command), add_apply(*command), add_rebase(*command), add_info(*command)});
  return {command, [subcommands](std::ostream& out, std::ostream& err, const Console& console) {
            for (const Subcommand& subcommand : *subcommands) {
              // CLI11 marks the subcommand it met. For "patch info p.bps" the loop passes create,
              // apply and rebase, then runs info and returns its exit code.
              if (subcommand.command->parsed()) return subcommand.run(out, err, console);
            }
            return kExitUsage;  // require_subcommand(1) leaves no way here
          }};
}

}  // namespace talvenrode::toolkit
