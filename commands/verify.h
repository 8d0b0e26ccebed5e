#ifndef COMMANDS_VERIFY_H
#define COMMANDS_VERIFY_H

#include <string>
#include <variant>
#include <vector>

#include "commands/dat_files.h"
#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "dat/verify.h"

namespace talvenrode::commands {

using VerifyProblem = std::variant<InputProblem, DatFileProblem>;

struct VerifyRequest {
  std::vector<Source> inputs;  // the D88 files
  std::vector<Source> dats;    // the DAT files
};

/// One D88 file checked against the DATs.
struct CheckedDump {
  std::string argument;  // as given
  std::string shown;     // as messages name it
  /// What reading it met, in order; with an error it was not checked.
  Report<InputProblem> report{};
  talvenrode::VerifyResult verdict{};  // when checked
  bool checked() const { return !report.failed(); }
};

struct VerifyResult {
  /// What the request and the DATs met, before any D88 file was read; with an error no
  /// D88 file was.
  Report<VerifyProblem> report;
  DatFiles dats;
  std::vector<CheckedDump> dumps;  // in the order named

  /// A DAT or a D88 file could not be read, or the request cannot be met.
  bool trouble() const;
  bool all_verified() const;
};

/// What the DATs say of each D88 file, each read whole in turn.
VerifyResult verify(const VerifyRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_VERIFY_H
