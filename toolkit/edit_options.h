#ifndef TOOLKIT_EDIT_OPTIONS_H
#define TOOLKIT_EDIT_OPTIONS_H

// How edited files go back into the disks of a D88 file, as a command line says it: the
// options insert takes, for every subcommand that puts edited files back to take alike.

#include <bitset>
#include <string>

#include "commands/insert.h"
#include "insert/insert_plan.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace talvenrode::toolkit {

/// Where the edited files lie and the rules they may bend, as insert and patch create -C
/// take them.
struct EditOptions {
  std::string directory;  // empty: the working directory
  InsertOptions edit;
  bool flat() const { return edit.layout == Layout::kFlat; }
};

/// Adds -C DIR and the options of add_edit_options to `command`, bound to `options`,
/// which must outlive the parse. Returns -C, so that a command may make the others need it.
CLI::Option* add_edit_directory(CLI::App& command, EditOptions& options);

/// The edits that `options` name: the files below the directory, none of them read from
/// this process's standard output.
commands::Edits edits_below(const EditOptions& options);

/// Adds --flat, --grow, --relocate, --reserve TRACKS (which may be given again) and --add
/// to `command`, bound to `options`, which must outlive the parse. Once the command line is
/// parsed (in the command's parse_complete_callback), check_edit_options says whether they
/// go together.
void add_edit_options(CLI::App& command, InsertOptions& options);

/// Adds --reserve TRACKS, which may be given again, to `command`: each track it names is
/// set in `reserved`, which must outlive the parse. Returns the option.
CLI::Option* add_reserve_option(CLI::App& command, std::bitset<kPlacementTracks>& reserved,
                                const std::string& description);

/// Throws the CLI::ParseError of options that add_edit_options bound to `options` and
/// that do not go together: tracks reserved with nothing to place.
void check_edit_options(const InsertOptions& options);

/// Adds -o,--output OUT, where a subcommand writes a new D88 file, bound to `output`, which
/// must outlive the parse. Returns the option.
CLI::Option* add_d88_output_option(CLI::App& command, std::string& output);

/// Adds -n,--dry-run, bound to `dry_run`, which must outlive the parse.
void add_dry_run_option(CLI::App& command, bool& dry_run);

/// Once the command line is parsed: sets `given` to whether `output` was, and throws the
/// CLI::ParseError of neither it nor -n given.
void require_output_unless_dry_run(const CLI::Option& output, bool dry_run, bool& given);

/// Reads a value of --reserve, a track ("10") or a range of tracks ("10-14"), into
/// [first, last]. Returns "", or what is wrong with it.
std::string read_track_range(const std::string& text, int& first, int& last);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_EDIT_OPTIONS_H
