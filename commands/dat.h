#ifndef COMMANDS_DAT_H
#define COMMANDS_DAT_H

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "commands/dat_files.h"
#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"

namespace talvenrode::commands {

using DatProblem = std::variant<InputProblem, WriteProblem, DatFileProblem>;

struct DatRequest {
  std::vector<Source> inputs;  // the reference dumps
  WholeOutput output;          // the DAT
  std::string name;            // the DAT's; empty: the output's name less its extension
  std::string version;         // the header's
  std::string author;          // the header's
  bool normalised = false;     // each image's normalised identity too
  bool files = false;          // an entry of each disk of the game's files too
};

struct DatResult {
  Report<DatProblem> report;
  bool bad_request = false;  // the request cannot be met as it stands: nothing was read
  std::size_t dumps = 0;     // in the DAT written
  bool written = false;
  std::string shown;  // the DAT, as messages name it: its path, or "standard output"
};

/// Writes a Logiqx XML DAT of the dumps, each read whole in turn, once all are read.
DatResult dat(const DatRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_DAT_H
