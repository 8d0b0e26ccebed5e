// talvenrode verify <d88file>... --dat FILE... [--json]: what DAT files say of each dump,
// in the game's terms. Exits 0 when every dump is verified, 1 when one is not.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/verify.h"
#include "toolkit/messages.h"
#include "toolkit/printed_report.h"
#include "toolkit/standard_output_check.h"
#include "toolkit/subcommands.h"
#include "wording/input_words.h"
#include "wording/verify_words.h"

namespace talvenrode::toolkit {
namespace {

struct VerifyOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> dats;
  bool json = false;
};

// Standard output is checked before anything is read, then the check's problems go to `messages`
// and the results to `out`. The exit status is settled last, from the worst thing downwards:
// trouble first, then output that could not be written, then a dump that is not verified.
int run_verify(const VerifyOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  commands::VerifyRequest request;
  std::vector<ReadInput> read;
  for (const std::string& input : options.inputs) {
    request.inputs.push_back(commands::Source::named(input));
    read.push_back({request.inputs.back().file(), "the D88 file"});
  }
  for (const std::string& dat : options.dats) {
    request.dats.push_back(commands::Source::named(dat));
    read.push_back({std::filesystem::u8path(dat), "a DAT"});
  }
  // This has to come before `commands::verify` opens anything: by then both lists are in `read`,
  // so a report redirected onto a dump or a DAT is refused while that file is still whole.
  if (!standard_output_apart(read, messages)) return kExitUsage;
  const commands::VerifyResult result = commands::verify(request);
  print_report(result.report, wording::verify_problem_words, messages);
  for (const commands::CheckedDump& dump : result.dumps) {
    print_report(dump.report, wording::input_words, messages);
    // With --json a dump's problems are still reported here, but its lines are held back so that
    // `out` carries a single document.
    if (dump.checked() && !options.json)
      messages.print(out, wording::verify_text(dump, result.dats));
  }
  // A failure of the report as a whole leaves no document; one confined to a single dump's own
  // report does not hold it back.
  if (options.json && !result.report.failed()) messages.print(out, wording::verify_json(result));
  if (result.trouble()) return kExitUsage;
  if (messages.failed()) return kExitError;
  return result.all_verified() ? kExitOk : kExitError;
}

}  // namespace

Subcommand add_verify(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "verify",
      "Check D88 files against DAT files, and say how a dump differs in the game's terms");
  // Shared with the returned closure because the parser fills these fields only after this
  // function has returned; a local struct would be gone by then.
  const auto options = std::make_shared<VerifyOptions>();
  command->add_option("d88file", options->inputs, "The D88 files, or - for standard input")
      ->type_name("d88file")
      ->required();
  command
      ->add_option("--dat", options->dats,
                   "A DAT file: Logiqx XML, clrmamepro's text or a MAME software list")
      ->type_name("FILE")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of lines");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_verify(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
