// talvenrode insert <d88file> -o <out.d88> [-C DIR] [--flat] [--grow] [-n]: puts the
// files edited below DIR back into the disks of the game, into a new D88 file, and writes
// nothing at all when any of them breaks a rule.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "insert/inserter.h"
#include "platform/replace_file.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct InsertCommandOptions {
  std::string input;
  std::string output;
  std::string directory;  // empty: the working directory
  bool flat = false;
  bool grow = false;
  bool dry_run = false;
};

std::string sector_name(const Refusal& refusal) {
  return "track " + std::to_string(refusal.track) + " sector " + std::to_string(refusal.sector);
}

/// The message for `refusal`; `root` goes before the paths of files.
std::string describe(const Refusal& refusal, const std::string& root) {
  const std::string file = root + shown_path(refusal.path) + ": ";
  switch (refusal.kind) {
    case RefusalKind::kEmpty:
      return file + "it is empty, and a size of 0 would mark its slot empty";
    case RefusalKind::kTooLarge:
      return file + counted(refusal.size, "byte is", "bytes are") +
             " more than a catalogue entry can give a file (" + grouped(kMaxFileSize) + ")";
    case RefusalKind::kNoRoom:
      return file + counted(refusal.size, "byte does", "bytes do") + " not fit its room of " +
             counted(static_cast<std::uint64_t>(refusal.room), "byte", "bytes") +
             (refusal.free_after > 0 ? "; --grow lets it use the next " +
                                           counted(static_cast<std::uint64_t>(refusal.free_after),
                                                   "free byte", "free bytes")
                                     : "; no free bytes follow it");
    case RefusalKind::kOverwritesFile:
      return file + "would overwrite " + root + shown_path(refusal.other);
    case RefusalKind::kOverwritesCatalogue:
      return file + "would overwrite the catalogue (track " + std::to_string(kCatalogueTrack) + ")";
    case RefusalKind::kMissingSector:
      return file + "needs " + sector_name(refusal) + ", which the disk does not have";
    case RefusalKind::kShortSector:
      return file + "needs " +
             counted(static_cast<std::uint64_t>(refusal.needed), "byte", "bytes") + " of " +
             sector_name(refusal) + ", which holds " +
             grouped(static_cast<std::uint64_t>(refusal.length));
    case RefusalKind::kOutsideImage:
      return file + "the data of " + sector_name(refusal) + " lies outside its disk image";
    case RefusalKind::kReadsBackWrong:
      return file + "would not read back as written";
    case RefusalKind::kChangesFile:
      return file + "would no longer read as it does";
    case RefusalKind::kChangesCatalogue:
      return "image " + std::to_string(refusal.image) +
             ": its catalogue would change beyond the sizes of the files written";
    case RefusalKind::kSameDiskNumber:
      return "cannot insert with --flat: " +
             image_label(refusal.other_image, refusal.other_image_name.c_str()) + " and " +
             image_label(refusal.image, refusal.image_name.c_str()) + " are both disk " +
             std::to_string(refusal.disk_number) + ", whose files have the same names";
  }
  return file;
}

std::string replace_failure(const ReplaceResult& result, const std::string& output_name) {
  const std::string output = shown_path(output_name);
  switch (result.failed) {
    case ReplaceStep::kCreate:
      return "cannot create a temporary file beside " + output + ": " + reason(result.error);
    case ReplaceStep::kRename:
      return "cannot replace " + output + ": " + reason(result.error);
    case ReplaceStep::kWrite:
    case ReplaceStep::kFlush:
    case ReplaceStep::kClose:
    case ReplaceStep::kNone:
      break;
  }
  return "cannot write " + output + ": " + reason(result.error);
}

/// Says every warning, failure and refusal of `plan`; false when there was any but a warning.
bool report_problems(const InsertPlan& plan, const InsertCommandOptions& options,
                     Messages& messages) {
  const std::string root = shown_root(options.directory);
  for (const std::string& stray : plan.strays) {
    messages.warning(root + shown_path(stray) + ": no used slot has this name; it is left out");
  }
  for (const ReadFailure& failure : plan.failures) {
    messages.error(failure.path.empty()
                       ? "cannot read directory " +
                             shown_path(options.directory.empty() ? "." : options.directory) +
                             ": " + reason(failure.error)
                       : "cannot read " + root + shown_path(failure.path) + ": " +
                             reason(failure.error));
  }
  for (const Refusal& refusal : plan.refusals) messages.error(describe(refusal, root));
  if (plan.ok()) return true;
  messages.error("nothing written to " + shown_path(options.output));
  return false;
}

std::string summary(const InsertPlan& plan, const InsertCommandOptions& options) {
  const std::string root = shown_root(options.directory);
  std::string text;
  for (const FileChange& change : plan.changes) {
    text += root + shown_path(change.path) + ": " +
            grouped(static_cast<std::uint64_t>(change.old_size)) + " -> " +
            counted(static_cast<std::uint64_t>(change.new_size), "byte", "bytes") + "\n";
  }
  text += std::string(options.dry_run ? "would write " : "wrote ") + shown_path(options.output) +
          ": " + counted(plan.changes.size(), "file", "files") + " changed, " +
          grouped(static_cast<std::uint64_t>(plan.unchanged)) + " unchanged, " +
          grouped(static_cast<std::uint64_t>(plan.absent)) + " not present\n";
  return text;
}

int run_insert(const InsertCommandOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  D88Input d88_input(options.input);
  if (!d88_input.open(Reading::kWhole, messages)) return kExitError;
  const std::vector<std::uint8_t>& input = d88_input.bytes();

  DirectoryEdits edits(options.directory.empty() ? fs::path(".") : fs::u8path(options.directory));
  InsertOptions insert;
  insert.layout = options.flat ? Layout::kFlat : Layout::kImageDirectories;
  insert.grow = options.grow;
  const InsertPlan plan = plan_insert(input.data(), input.size(), edits, insert);
  if (!report_problems(plan, options, messages)) return kExitError;
  if (!options.dry_run) {
    const ReplaceResult written =
        replace_file(fs::u8path(options.output), plan.output.data(), plan.output.size());
    if (!written.ok()) {
      messages.error(replace_failure(written, options.output));
      return kExitError;
    }
  }
  messages.print(out, summary(plan, options));
  return messages.failed() ? kExitError : kExitOk;
}

}  // namespace

Subcommand add_insert(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "insert", "Put files edited after an extract back into a copy of the D88 file");
  const auto options = std::make_shared<InsertCommandOptions>();
  command
      ->add_option("d88file", options->input,
                   "The D88 file the files came from, or - for standard input")
      ->required();
  command
      ->add_option("-o", options->output,
                   "Write the new D88 file here (may be the input; it is replaced whole)")
      ->type_name("OUT")
      ->required();
  command
      ->add_option("-C", options->directory,
                   "Read the edited files below DIR instead of the working directory")
      ->type_name("DIR");
  command->add_flag("--flat", options->flat,
                    "The files lie in DIR itself, as extract --flat wrote them");
  command->add_flag("--grow", options->grow,
                    "Let a file grow past its room into free bytes that follow it");
  command->add_flag("-n,--dry-run", options->dry_run,
                    "Check everything and say what would change, but write nothing");
  return {command, [options](std::ostream& out, std::ostream& err) {
            return run_insert(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
