#ifndef TOOLKIT_INSERT_EDITS_H
#define TOOLKIT_INSERT_EDITS_H

// What `insert` and `patch create -C` share, so that a patch is made of exactly what
// insert would write: the options that say where the edited files lie and which rules
// they may bend, and the words for what a plan refuses and changes. Defined in insert.cpp.

#include <string>
#include <vector>

#include "insert/insert_plan.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace talvenrode::toolkit {

class Messages;

struct EditOptions {
  std::string directory;  // empty: the working directory
  bool flat = false;
  bool grow = false;
};

/// Adds -C DIR and the options of the rules to `command`, with their help. Returns them,
/// -C first, so that a command may make the others need it.
std::vector<CLI::Option*> add_edit_options(CLI::App& command, EditOptions& options);

/// What the options ask of the plan.
InsertOptions insert_options(const EditOptions& options);

/// Says every warning, failure and refusal of `plan` (paths below the edit directory),
/// and, when there was more than a warning, that nothing was written to `output` (empty:
/// no output was named). False in that case.
bool report_problems(const InsertPlan& plan, const EditOptions& options, const std::string& output,
                     Messages& messages);

/// A line per file the plan changes, and one of what was written to `output` (empty: a
/// new D88 file), or with `dry_run` would be.
std::string summary(const InsertPlan& plan, const EditOptions& options, const std::string& output,
                    bool dry_run);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_INSERT_EDITS_H
