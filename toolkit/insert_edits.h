#ifndef TOOLKIT_INSERT_EDITS_H
#define TOOLKIT_INSERT_EDITS_H

// What `insert` and `patch create -C` share, so that a patch is made of exactly what
// insert would write: where the edited files lie and the rules they may bend, and the
// words for what a plan refuses and changes. Defined in insert.cpp.

#include <string>

#include "insert/insert_plan.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace talvenrode::toolkit {

class Messages;

struct EditOptions {
  std::string directory;  // empty: the working directory
  InsertOptions edit;
  bool flat() const { return edit.layout == Layout::kFlat; }
};

/// Adds -C DIR and the options of edit_options.h to `command`, bound to `options`, which
/// must outlive the parse. Returns -C, so that a command may make the others need it.
CLI::Option* add_edit_directory(CLI::App& command, EditOptions& options);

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
