#ifndef COMMANDS_INSERT_H
#define COMMANDS_INSERT_H

// Putting edited files back into the disks of a D88 file, as insert does and as patch
// create -C and text insert do on their way: the edits from a directory or in memory, the
// plan of insert/insert_plan.h over them, and the new D88 file written whole.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/d88_input.h"
#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "commands/whole_output.h"
#include "insert/insert_plan.h"
#include "platform/file_identity.h"

namespace d88 {
class D88File;
}

namespace talvenrode::commands {

/// An edited file handed over in memory, at the path extraction gives its output
/// ("000/FILE0003", or "FILE0003" in the flat layout).
struct GivenFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

/// The edited files and how they go back.
struct Edits {
  /// The files below this directory (UTF-8; empty: the working directory), read through
  /// platform/, unless `in_memory`, when they are `files` and no file system is asked.
  std::string directory;
  bool in_memory = false;
  std::vector<GivenFile> files;
  /// A file that no edit is read from, whatever its name: the front end's standard output,
  /// where the output may go.
  FileIdentity written;
  InsertOptions options;

  static Edits below(std::string directory, const InsertOptions& options);
  static Edits given(std::vector<GivenFile> files, const InsertOptions& options);
};

/// One thing a plan met in the edited files or refused: a file left out, a file that
/// could not be read, an edit directory laid out otherwise, a rule broken. `directory`
/// and `layout` are the Edits', which the words name the files by.
struct EditProblem {
  std::variant<NotRead, ReadFailure, LayoutMismatch, Refusal> found;
  std::string directory;
  Layout layout = Layout::kImageDirectories;
};

using InsertProblem = std::variant<InputProblem, WriteProblem, EditProblem>;

/// The figures of what a plan changes, as its summary gives them.
struct InsertFigures {
  std::uint64_t changed = 0;    // files written, but those added
  std::uint64_t added = 0;      // files added to empty slots
  std::uint64_t unchanged = 0;  // edited files that equal what extraction gives
  std::uint64_t absent = 0;     // used slots with no edited file
  std::uint64_t not_read = 0;   // files with output names that are not read
};

/// What a plan of edits makes: each file written, in the order written (per image, the
/// files written where they lie in slot order, then those placed), and the figures.
struct PlannedEdits {
  std::vector<FileChange> changes;
  InsertFigures figures;
};

struct InsertRequest {
  Source input;  // the D88 file
  Edits edits;
  /// Where the new D88 file goes (WholeOutput::named with "the D88 file", or to_sink);
  /// none: nothing is written, as with `dry_run`.
  std::optional<WholeOutput> output;
  bool dry_run = false;  // check everything, the output too, and write nothing
  /// Called once the output is prepared, before anything is read; false stops the command
  /// there, its caller having said why. The toolkit checks its standard output here.
  std::function<bool()> before_reading;
};

struct InsertResult {
  /// In order: the D88 file's reading, the files left out (warnings), the files that
  /// could not be read, a directory laid out otherwise, the refusals, that nothing was
  /// written, the output's faults.
  Report<InsertProblem> report;
  PlannedEdits planned;  // once planned
  /// The output as it is named: "" (none), its path, or "standard output" (also memory).
  std::string output;
  bool written = false;  // the new D88 file was written
};

/// Puts the files of `request.edits` back into a copy of the D88 file, and writes it, or
/// with any refusal writes nothing at all.
InsertResult insert(const InsertRequest& request);

/// The images of `input`, opened with Reading::kToCopy, held once for a plan to change in
/// place: its own bytes where it reads them from memory, else read into `from_file`. Null,
/// having reported why, when they cannot be read.
std::vector<std::uint8_t>* held_images(D88Input& input, std::vector<std::uint8_t>& from_file,
                                       Report<InsertProblem>& report);

/// Plans putting `edits` back into `d88`, whose images are `held` and change in place
/// (plan_insert), and reports what the plan met into `report`. `input` names the D88 file,
/// `output` what would be written ("": nothing named). False, having reported that nothing
/// was written, when the plan may not be written.
bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, const Edits& edits,
                const std::string& input, const std::string& output, Report<InsertProblem>& report,
                PlannedEdits& planned);

/// That nothing was written to `output`, as it is named ("": nothing named).
WriteProblem nothing_written(const std::string& output);

}  // namespace talvenrode::commands

#endif  // COMMANDS_INSERT_H
