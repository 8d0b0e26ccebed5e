#ifndef TOOLKIT_DAT_FILES_H
#define TOOLKIT_DAT_FILES_H

// What verify and dat share: reading the DAT files named, and a D88 file's identities.

#include <string>
#include <vector>

#include "dat/dat.h"
#include "identity/identities.h"
#include "toolkit/messages.h"
#include "toolkit/whole_output.h"

namespace talvenrode::toolkit {

/// Reads each DAT file of `paths` (UTF-8) into `dats`; false, having named the file and
/// for one that is not a DAT the line and the reason, when one cannot be read.
bool read_dats(const std::vector<std::string>& paths, std::vector<Dat>& dats, Messages& messages);

/// Whether standard input is named once at most among the D88 files `inputs`; false,
/// having said so, when it is named more often.
bool at_most_one_standard_input(const std::vector<std::string>& inputs, Messages& messages);

/// The D88 files `inputs` and the DAT files `dats`, as standard output is held against them.
std::vector<ReadInput> files_read(const std::vector<std::string>& inputs,
                                  const std::vector<std::string>& dats);

/// The file name a dump goes by in a DAT: the last part of its path, "standard input" for -.
std::string dump_name(const std::string& argument);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_DAT_FILES_H
