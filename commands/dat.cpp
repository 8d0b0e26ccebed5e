/*
 * Turns a list of dumps into one DAT text and writes it out as a whole. dat() first settles the
 * request and prepares the output, then read_dumps identifies the dumps one after another, and
 * only a complete list is rendered and written. A failure at any step returns early with `written`
 * still false.
 */
#include "commands/dat.h"

#include <cstdint>
#include <filesystem>
#include <utility>

#include "commands/d88_input.h"
#include "dat/dat_write.h"
#include "identity/identities.h"
#include "platform/contents.h"

namespace talvenrode::commands {
namespace {

/// The DAT's name when none is asked for: its file's, less the extension.
std::string name_of(const WholeOutput& output) {
  if (output.prepared().standard_output) return "talvenrode";
  // Only the last extension goes: "out/set.v2.dat" gives "set.v2".
  return std::filesystem::u8path(output.name()).stem().u8string();
}

/// Reads each of `inputs` into `dumps`; false, having said why, when one cannot be read or
/// is the file `output` names.
bool read_dumps(const std::vector<Source>& inputs, const WholeOutput& output,
                const IdentityRequest& wanted, std::vector<ReferenceDump>& dumps,
                Report<DatProblem>& report) {
  for (const Source& source : inputs) {
    // Made anew for each source, so the bytes of one dump are freed before the next is read; only
    // its identity is kept.
    D88Input input(source);
    const bool opened = input.open(Reading::kWhole, report);
    if (!opened) return false;
    // Relies on dat() having prepared the output, and comes before the hashing, so a refused dump
    // costs none.
    if (would_replace(output.prepared(), input.file())) {
      DatFileProblem refused{DatFileFault::kOutputIsInput, input.shown()};
      refused.output = output.name();
      report.error(refused);
      return false;
    }
    ReferenceDump dump{dump_name(source),
                       identify(input.bytes().data(), input.bytes().size(), wanted)};
    if (dump.identity.error != 0) {
      report.error(unreadable(input.shown(), dump.identity.error));
      return false;
    }
    dumps.push_back(std::move(dump));
  }
  return true;
}

}  // namespace

DatResult dat(const DatRequest& request) {
  DatResult result;
  Report<DatFileProblem> sources;
  result.bad_request = !at_most_one_standard_input(request.inputs, sources);
  result.report.take(sources);
  if (result.bad_request) return result;
  WholeOutput output = request.output;
  const bool ready = output.prepare(result.report);
  // Set before `ready` is looked at, so the caller can name the output even when preparing it
  // failed.
  result.shown = output.shown();
  if (!ready) return result;
  DatWriteRequest written;
  written.name = request.name.empty() ? name_of(output) : request.name;
  written.version = request.version;
  written.author = request.author;
  written.normalised = request.normalised;
  written.files = request.files;
  IdentityRequest wanted;
  wanted.hashes = {true, true};
  wanted.normalised = request.normalised;
  wanted.files = request.files;
  // One bad dump ends the command before the write, so no DAT lists only some of the inputs.
  if (!read_dumps(request.inputs, output, wanted, written.dumps, result.report)) return result;
  const std::string text = write_dat(written);
  BytesContents contents(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  result.written = output.write(contents, "the DAT", result.report);
  // Stays 0 when the write fails, however many dumps were read.
  if (result.written) result.dumps = written.dumps.size();
  return result;
}

}  // namespace talvenrode::commands
