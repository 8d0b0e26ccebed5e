/*
 * Checks D88 files against DAT files. verify() first settles the request and reads the DATs, and
 * any failure there ends it before a D88 file is opened. Each input then gets its own CheckedDump,
 * so one unreadable file does not stop the rest.
 */
#include "commands/verify.h"

#include <utility>

#include "commands/d88_input.h"
#include "identity/identities.h"

namespace talvenrode::commands {

// A dump that was read but matches nothing is no trouble; all_verified() is what tells of it.
bool VerifyResult::trouble() const {
  if (report.failed()) return true;
  for (const CheckedDump& dump : dumps) {
    if (!dump.checked()) return true;
  }
  return false;
}

bool VerifyResult::all_verified() const {
  for (const CheckedDump& dump : dumps) {
    if (!dump.checked() || !dump.verdict.verified()) return false;
  }
  return !report.failed();
}

VerifyResult verify(const VerifyRequest& request) {
  VerifyResult result;
  Report<DatFileProblem> read;
  // The DATs are not read if standard input is named more than once.
  const bool ready = at_most_one_standard_input(request.inputs, read) &&
                     read_dats(request.dats, result.dats, read);
  result.report.take(read);
  if (!ready) return result;
  const IdentityRequest needed = identities_needed(result.dats.dats);
  for (const Source& source : request.inputs) {
    CheckedDump dump{source.argument(), source.shown()};
    D88Input input(source);
    if (input.open(Reading::kWhole, dump.report)) {
      const DumpIdentity identity = identify(input.bytes().data(), input.bytes().size(), needed);
      if (identity.error != 0) {
        // An error here makes checked() false, and the verdict keeps its default.
        dump.report.error(unreadable(input.shown(), identity.error));
      } else {
        dump.verdict = talvenrode::verify(identity, dump_name(source), result.dats.dats);
      }
    }
    result.dumps.push_back(std::move(dump));
  }
  return result;
}

}  // namespace talvenrode::commands
