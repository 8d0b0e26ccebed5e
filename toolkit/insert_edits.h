#ifndef TOOLKIT_INSERT_EDITS_H
#define TOOLKIT_INSERT_EDITS_H

// What `insert` and `patch create -C` share, so that a patch is made of exactly what
// insert would write: where the edited files lie and the rules they may bend, and the
// words for what a plan refuses and changes. Defined in insert.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "insert/insert_plan.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace talvenrode::toolkit {

class D88Input;
class Messages;

struct EditOptions {
  std::string directory;  // empty: the working directory
  InsertOptions edit;
  bool flat() const { return edit.layout == Layout::kFlat; }
};

/// Adds -C DIR and the options of edit_options.h to `command`, bound to `options`, which
/// must outlive the parse. Returns -C, so that a command may make the others need it.
CLI::Option* add_edit_directory(CLI::App& command, EditOptions& options);

/// Plans putting the files below the edit directory back into `d88`, whose images are
/// `held` and change in place (plan_insert), and says every warning, failure and refusal
/// of the plan. `input` names the D88 file in messages, `output` what would be written
/// (empty: no output was named). False, having said that nothing was written, when the
/// plan may not be written.
bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, const EditOptions& options,
                const std::string& input, const std::string& output, Messages& messages,
                InsertPlan& plan);

/// The images of the D88 file `input` opened to copy, held once for a plan to change in
/// place: its own bytes where it read them whole (a pipe), else read into `from_file`.
/// Null, having said why, when they cannot be read.
std::vector<std::uint8_t>* held_images(D88Input& input, std::vector<std::uint8_t>& from_file,
                                       Messages& messages);

/// As plan_edits above, with the edited files had from `edits` (text insert's, made in
/// memory), whose paths are in the layout `options` give.
bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
                const EditOptions& options, const std::string& input, const std::string& output,
                Messages& messages, InsertPlan& plan);

/// What a plan says of `refusal`, with `root` before the paths of files.
std::string refusal_words(const Refusal& refusal, const std::string& root);

/// The line of a file a plan writes (without its newline): "000/FILE0003: 100 -> 90
/// bytes", and where it goes when it does not stay where it lies.
std::string change_words(const FileChange& change, const std::string& root, Layout layout);

/// A line per file the plan changes, and one of what was written to `output` (empty: a
/// new D88 file), or with `dry_run` would be.
std::string summary(const InsertPlan& plan, const EditOptions& options, const std::string& output,
                    bool dry_run);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_INSERT_EDITS_H
