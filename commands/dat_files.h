#ifndef COMMANDS_DAT_FILES_H
#define COMMANDS_DAT_FILES_H

// What verify and dat share: the DAT files named, read, and the D88 files each reads whole.

#include <string>
#include <vector>

#include "commands/report.h"
#include "commands/source.h"
#include "dat/dat.h"

namespace talvenrode::commands {

enum class DatFileFault {
  kStandardInputTwice,  // standard input is named for more than one D88 file
  kCannotRead,          // the DAT `shown` cannot be read (`error`)
  kTooLarge,            // the DAT `shown` is over 1 GiB
  kNotADat,             // the DAT `shown` is none: at `line`, for `reason`
  kOutputIsInput,       // the DAT `output` would be written over the D88 file `shown`
};

/// One thing met among the files that verify and dat read, with its figures.
struct DatFileProblem {
  DatFileFault fault;
  std::string shown;  // as messages name the file
  int error = 0;      // errno-style
  int line = 0;
  std::string reason{};  // the DAT reader's
  std::string output{};  // as given
};

/// The DAT files read, in the order named.
struct DatFiles {
  std::vector<Dat> dats;
  std::vector<std::string> arguments;  // each as given
  std::vector<std::string> shown;      // each as messages name it
};

/// Reads each DAT file of `sources` into `dats`, a path named "-" as a file of that name;
/// false, having said why, when one cannot be read or is no DAT.
bool read_dats(const std::vector<Source>& sources, DatFiles& dats, Report<DatFileProblem>& report);

/// Whether standard input is named once at most among the D88 files `inputs`; false,
/// having said so, when it is named more often.
bool at_most_one_standard_input(const std::vector<Source>& inputs, Report<DatFileProblem>& report);

/// The file name a dump goes by in a DAT: the last part of its path, "standard input" for -.
std::string dump_name(const Source& source);

}  // namespace talvenrode::commands

#endif  // COMMANDS_DAT_FILES_H
