/*
 * Carries the classic command from its arguments to its exit status. Missing arguments, or an
 * input that is also standard output, end it before extraction is asked for. Otherwise a
 * ConsolePrinter receives the extraction's events, and output it lost counts as failure beside the
 * result's own flag.
 */
#include "classic/extraction.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "classic/messages.h"
#include "cli/exit_status.h"
#include "cli/guarded_run.h"
#include "commands/classic_extraction.h"
#include "platform/file_identity.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

int extract_as_asked(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool out_is_terminal) {
  if (argc < 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kProgramName;
    err << format(kUsageFormat, program);
    return cli::kExitError;
  }
  // `-d` counts only directly after the file name; another word there leaves flat false and brings
  // no complaint.
  const bool flat = argc >= 3 && std::strcmp(argv[2], "-d") == 0;
  // Its console lines would be written over the D88 file it reads, before anything else.
  if (standard_output_is(fs::u8path(argv[1]))) {
    err << kProgramName << ": cannot write standard output: it is the D88 file being read\n";
    return cli::kExitError;
  }

  commands::ClassicExtractionRequest request;
  request.input = commands::Source::named(argv[1]);
  request.flat = flat;
  ConsolePrinter printer(argv[1], flat, out_is_terminal, out, err);
  const commands::ClassicExtractionResult result = commands::classic_extraction(request, printer);
  if (!result.opened) {
    err << kOpenFailed;
    return cli::kExitError;
  }
  // Cleared because check_output reports whatever errno holds, or EIO when it is zero; a stale
  // value would name the wrong cause if this last flush fails.
  errno = 0;
  out.flush();
  printer.check_output();
  return result.failed || printer.output_lost() ? cli::kExitError : cli::kExitOk;
}

}  // namespace

int run_extraction(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool out_is_terminal) {
  return cli::guarded_run(err, kProgramName,
                          [&] { return extract_as_asked(argc, argv, out, err, out_is_terminal); });
}

}  // namespace talvenrode
