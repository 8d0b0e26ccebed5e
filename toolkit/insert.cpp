// talvenrode insert <d88file> [-o <out.d88>] [-C DIR] [--flat] [--grow] [--relocate]
// [--reserve TRACKS]... [--add] [-n]: puts the files edited below DIR back into the disks
// of the game, into a new D88 file, and writes nothing at all when any of them breaks a
// rule. What `patch create -C` shares with it, the edit options and the words for a
// plan, is declared in insert_edits.h.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/game_disk.h"
#include "insert/insert_plan.h"
#include "platform/file_identity.h"
#include "platform/output_path.h"
#include "toolkit/d88_input.h"
#include "toolkit/edit_options.h"
#include "toolkit/insert_edits.h"
#include "toolkit/messages.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;

struct InsertCommandOptions : EditOptions {
  std::string input;
  std::string output;
  bool output_given = false;
  bool dry_run = false;
};

/// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string sector_name(const SectorFault& fault) {
  return "track " + std::to_string(fault.track) + " sector " + std::to_string(fault.sector);
}

/// "track 6 offset 4,096": a place as the per-file lines and refusals give it.
std::string place_name(int track, int offset) {
  return "track " + std::to_string(track) + " offset " +
         grouped(static_cast<std::uint64_t>(offset));
}

/// Slot `slot` as three hexadecimal digits, as output names end: 0x099.
std::string slot_name(int slot) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "0x";
  for (int shift = 8; shift >= 0; shift -= 4) name += kHex[(slot >> shift) & 0xF];
  return name;
}

/// The catalogue a write of a file of image `image` lands on: its own on its track 79, as
/// it mostly is, or whose it is and through which of the disk's tracks it is reached.
std::string catalogue_name(const Overwrites& overwrites, int image) {
  if (overwrites.catalogue_image == image && overwrites.catalogue_track == kCatalogueTrack) {
    return "the catalogue (track " + std::to_string(kCatalogueTrack) + ")";
  }
  std::string name = "the catalogue of image " + std::to_string(overwrites.catalogue_image);
  if (overwrites.catalogue_track >= 0) {
    name += " (read through track " + std::to_string(overwrites.catalogue_track) + ")";
  }
  return name;
}

/// What an overwrite of a file of image `image` lands on: its bytes and whose they are.
std::string overwritten(const Overwrites& overwrites, int image, const std::string& root) {
  std::vector<std::string> names;
  if (overwrites.catalogue) names.push_back(catalogue_name(overwrites, image));
  for (const std::string& other : overwrites.others) names.push_back(root + shown_path(other));
  const int more = overwrites.more + (overwrites.catalogue && names.size() > kOthersNamed ? 1 : 0);
  if (names.size() > kOthersNamed) names.resize(kOthersNamed);
  if (more > 0) names.push_back(grouped(static_cast<std::uint64_t>(more)) + " more");
  return "would overwrite " +
         counted(static_cast<std::uint64_t>(overwrites.overlap), "byte", "bytes") + " of " +
         listed(names);
}

/// What rule 2 allows: its room, and with --grow, when that would let it through, more.
std::string room_advice(const Refusal& refusal) {
  const auto room = static_cast<std::uint64_t>(refusal.room().room);
  const std::string text = counted(refusal.size, "byte does", "bytes do") +
                           " not fit its room of " + counted(room, "byte", "bytes");
  const auto most = static_cast<std::uint64_t>(refusal.room().grow_room);
  if (most <= room) return text + "; no free bytes follow it, for --grow to take";
  if (refusal.size <= most) return text + "; with --grow it may have up to " + grouped(most);
  return text + "; even --grow lets it have no more than " + grouped(most);
}

/// What rule 6 found: no run of free units long enough.
std::string no_free_run(const Refusal& refusal) {
  const FreeRunFigures& run = refusal.free_run();
  const auto units = static_cast<std::uint64_t>(run.units);
  std::string text = counted(refusal.size, "byte needs ", "bytes need ") +
                     counted(units, "free unit", "free units") + (units > 1 ? " in a row" : "");
  const std::string where = run.reserved ? " outside the reserved tracks" : "";
  if (run.largest == 0) return text + "; no unit is free" + where;
  return text + "; the largest free run" + where + " is " +
         counted(static_cast<std::uint64_t>(run.largest), "byte", "bytes") + " (" +
         place_name(run.largest_track, run.largest_offset) + ")";
}

/// What would let `refusal` through, as its message ends: "" where nothing is said.
std::string way_out(const Refusal& refusal) {
  const WayOut& way = refusal.way_out;
  switch (way.kind) {
    case WayOut::Kind::kNone:
      break;
    case WayOut::Kind::kRelocate:
      return "; --relocate would move it to " + place_name(way.track, way.offset);
    case WayOut::Kind::kDropReserve:
      return std::string("; the reserved tracks stand in the way: ") +
             (refusal.kind == RefusalKind::kNoFreeRun ? "without --reserve it would go to "
                                                      : "--relocate without --reserve would "
                                                        "move it to ") +
             place_name(way.track, way.offset);
    case WayOut::Kind::kNoRun:
      if (way.largest == 0) return "; no unit is free for --relocate to move it to";
      return "; no free run would hold it for --relocate: the largest is " +
             counted(static_cast<std::uint64_t>(way.largest), "byte", "bytes") + " (" +
             place_name(way.largest_track, way.largest_offset) + ")";
  }
  return "";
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
      return file + room_advice(refusal) + way_out(refusal);
    case RefusalKind::kOverwritesFile:
    case RefusalKind::kOverwritesCatalogue:
      return file + overwritten(refusal.overwrites(), refusal.image, root) + way_out(refusal);
    case RefusalKind::kMissingSector:
      return file + "needs " + sector_name(refusal.sector()) + ", which the disk does not have";
    case RefusalKind::kShortSector:
      return file + "needs " +
             counted(static_cast<std::uint64_t>(refusal.sector().needed), "byte", "bytes") +
             " of " + sector_name(refusal.sector()) + ", which holds " +
             grouped(static_cast<std::uint64_t>(refusal.sector().holds));
    case RefusalKind::kOutsideImage:
      if (refusal.sector().other_image >= 0) {
        // Its own, but another image's too: writing there would change that image.
        return file + "the data of " + sector_name(refusal.sector()) + " lies where image " +
               std::to_string(refusal.sector().other_image) +
               " does too, and writing it would change that image";
      }
      return file + "the data of " + sector_name(refusal.sector()) + " lies outside its disk image";
    case RefusalKind::kReadsBackWrong:
      return file + "would not read back as written";
    case RefusalKind::kChangesFile:
      return file + "would no longer read as it does";
    case RefusalKind::kChangesCatalogue:
      return "image " + std::to_string(refusal.image) +
             ": its catalogue would change beyond the sizes of the files written";
    case RefusalKind::kSameDiskNumber: {
      const SameDiskNumber& same = refusal.same_disk_number();
      return "cannot insert with --flat: " +
             image_label(same.other_image, same.other_image_name.c_str()) + " and " +
             image_label(refusal.image, same.image_name.c_str()) + " are both disk " +
             std::to_string(same.disk_number) +
             ", whose files have the same names; without --flat each image's files have a "
             "directory of their own";
    }
    case RefusalKind::kNoFreeRun:
      return file + no_free_run(refusal) + way_out(refusal);
    case RefusalKind::kNoSuchSlot:
      return file + "there is no slot " + slot_name(refusal.empty_slot().slot) +
             " to add it to; a catalogue has slots " + slot_name(0) + " to " +
             slot_name(kSlotCount - 1);
    case RefusalKind::kEntryNotBlank:
      return file + "the entry of empty slot " + slot_name(refusal.empty_slot().slot) +
             " is not blank (" +
             place_name(refusal.empty_slot().track, refusal.empty_slot().offset) +
             "); --add fills only an entry of zeros";
  }
  return file;
}

std::string name_in(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string not_read(const NotRead& file, const std::string& root) {
  const std::string path = root + shown_path(file.path);
  switch (file.why) {
    case NotRead::Why::kCase:
      return path + " is not read: names are upper case (" + name_in(file.read_path) + ")";
    case NotRead::Why::kPlace:
      return path + " is not read: that file is read from " + root + shown_path(file.read_path);
    case NotRead::Why::kNoSuchSlot:
      break;
  }
  return path + ": no used slot has this name; it is left out";
}

/// Says what the edit directory holds instead of the files read, and what to type.
std::string mismatch(const LayoutMismatch& found, const EditOptions& options) {
  const bool many = found.count > 1;
  std::string text = (options.directory.empty() ? std::string("the working directory")
                                                : shown_path(options.directory)) +
                     " holds " + shown_path(found.first) +
                     (many ? " and " + counted(static_cast<std::uint64_t>(found.count - 1),
                                               "more file", "more files")
                           : std::string());
  const bool flat_found = options.flat() != found.other_layout;
  if (!found.deeper.empty()) text += " one directory down";
  if (found.other_layout) {
    if (!found.deeper.empty()) text += ",";
    text += flat_found ? (found.deeper.empty() ? " at its top, as" : " as")
                       : " in directories per image, as";
    text += flat_found ? " extract --flat writes " : " extract writes ";
    text += many ? "them" : "it";
    if (!flat_found) text += " without --flat";
  }
  if (found.other_case) {
    text += std::string(found.other_layout || !found.deeper.empty() ? "," : "") +
            (many ? " whose names differ" : " whose name differs") +
            " from the output names in case";
  }
  std::vector<std::string> advice;
  if (!found.deeper.empty())
    advice.push_back("use -C " + shown_root(options.directory) + shown_path(found.deeper));
  if (found.other_layout) advice.push_back(flat_found ? "add --flat" : "drop --flat");
  if (found.other_case) {
    advice.push_back(std::string(many ? "give them" : "give it") + " upper-case names (" +
                     name_in(found.first_read) + ")");
  }
  return text + "; " + listed(advice);
}

std::string read_failure(const ReadFailure& failure, const EditOptions& options) {
  if (failure.path.empty()) {
    return "cannot read directory " +
           shown_path(options.directory.empty() ? std::string(".") : options.directory) + ": " +
           reason(failure.error);
  }
  const std::string path = shown_root(options.directory) + shown_path(failure.path);
  if (failure.written) return standard_output_refused(path + ", an edited file");
  if (failure.error == 0) {
    return "cannot read " + path + ": it is " + file_kind_name(failure.kind) +
           ", not a regular file";
  }
  return "cannot read " + path + ": " + reason(failure.error);
}

/// Says every warning, failure and refusal of `plan`; false when there was any but a warning.
bool report_problems(const InsertPlan& plan, const EditOptions& options, const std::string& output,
                     Messages& messages) {
  const std::string root = shown_root(options.directory);
  for (const NotRead& file : plan.layout.not_read) messages.warning(not_read(file, root));
  for (const ReadFailure& failure : plan.failures) messages.error(read_failure(failure, options));
  if (plan.layout.mismatched) messages.error(mismatch(plan.layout.mismatch, options));
  for (const Refusal& refusal : plan.refusals) messages.error(describe(refusal, root));
  if (plan.ok()) return true;
  messages.error(output.empty() ? std::string("nothing written") : "nothing written to " + output);
  return false;
}

}  // namespace

std::vector<std::uint8_t>* held_images(D88Input& input, std::vector<std::uint8_t>& from_file,
                                       Messages& messages) {
  // What was read of a pipe is held already, where the D88 file reads it.
  if (input.in_memory()) return &input.bytes();
  if (const int error = hold_images(input.d88(), from_file)) {
    messages.error("cannot read " + input.shown() + ": " + reason(error));
    return nullptr;
  }
  return &from_file;
}

bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, const EditOptions& options,
                const std::string& input, const std::string& output, Messages& messages,
                InsertPlan& plan) {
  DirectoryEdits edits(options.directory.empty() ? fs::path(".") : fs::u8path(options.directory),
                       standard_output_identity());
  return plan_edits(d88, held, edits, options, input, output, messages, plan);
}

bool plan_edits(d88::D88File& d88, std::vector<std::uint8_t>& held, EditedFiles& edits,
                const EditOptions& options, const std::string& input, const std::string& output,
                Messages& messages, InsertPlan& plan) {
  plan = plan_insert(d88, held, edits, options.edit);
  if (plan.input_error != 0) {
    messages.error("cannot read " + input + ": " + reason(plan.input_error));
    return false;
  }
  return report_problems(plan, options, output, messages);
}

namespace {

/// The line of a file written: its sizes, and where it went when it did not stay.
/// Appends the line of `change` to `text`, in place: there may be one for each of 32,768
/// files, and a string of each part would cost them more than the plan does.
void add_change_line(std::string& text, const FileChange& change, const std::string& root,
                     Layout layout) {
  text += root;
  text += shown_path(change.path(layout));
  text += ": ";
  if (change.placement != Placement::kAdded) {
    text += grouped(static_cast<std::uint64_t>(change.old_size));
    text += " -> ";
  }
  text += counted(static_cast<std::uint64_t>(change.new_size), "byte", "bytes");
  switch (change.placement) {
    case Placement::kInPlace:
      break;
    case Placement::kMoved:
      text += ", moved from ";
      text += place_name(change.old_track, change.old_offset);
      text += " to ";
      text += place_name(change.track, change.offset);
      if (change.could_grow) text += "; with --grow it would grow where it lies";
      break;
    case Placement::kAdded:
      text += ", added at ";
      text += place_name(change.track, change.offset);
      break;
  }
}

}  // namespace

std::string refusal_words(const Refusal& refusal, const std::string& root) {
  return describe(refusal, root);
}

std::string change_words(const FileChange& change, const std::string& root, Layout layout) {
  std::string text;
  add_change_line(text, change, root, layout);
  return text;
}

std::string summary(const InsertPlan& plan, const EditOptions& options, const std::string& output,
                    bool dry_run) {
  const std::string root = shown_root(options.directory);
  // In the order of images and slots, as they lie in the edit directory; the plan has the
  // files placed after those written where they lie.
  const auto before = [](const FileChange& a, const FileChange& b) {
    return a.image != b.image ? a.image < b.image : a.slot < b.slot;
  };
  std::vector<const FileChange*> changes;
  if (!std::is_sorted(plan.changes.begin(), plan.changes.end(), before)) {
    changes.reserve(plan.changes.size());
    for (const FileChange& change : plan.changes) changes.push_back(&change);
    std::stable_sort(
        changes.begin(), changes.end(),
        [&before](const FileChange* a, const FileChange* b) { return before(*a, *b); });
  }
  // One string of every line, made once: there may be a line for each of 32,768 files.
  // Room it does not fill is never touched.
  std::string text;
  text.reserve(plan.changes.size() * (root.size() + 128) + 256);
  std::uint64_t added = 0;
  const auto line = [&](const FileChange& change) {
    add_change_line(text, change, root, options.edit.layout);
    text += '\n';
    added += change.placement == Placement::kAdded ? 1 : 0;
  };
  if (changes.empty()) {
    for (const FileChange& change : plan.changes) line(change);
  } else {
    for (const FileChange* change : changes) line(*change);
  }
  const std::string written = output.empty() ? "a new D88 file" : output;
  text += std::string(dry_run ? "would write " : "wrote ") + written + ": " +
          counted(plan.changes.size() - added, "file", "files") + " changed, " +
          (added > 0 ? grouped(added) + " added, " : std::string()) +
          grouped(static_cast<std::uint64_t>(plan.unchanged)) + " unchanged, " +
          grouped(static_cast<std::uint64_t>(plan.absent)) + " not present";
  if (!plan.layout.not_read.empty())
    text += ", " + grouped(plan.layout.not_read.size()) + " not read";
  text += '\n';
  return text;
}

CLI::Option* add_edit_directory(CLI::App& command, EditOptions& options) {
  CLI::Option* directory =
      command
          .add_option("-C", options.directory,
                      "Read the edited files below DIR instead of the working directory")
          ->type_name("DIR");
  add_edit_options(command, options.edit);
  return directory;
}

namespace {

int run_insert(const InsertCommandOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Before any other work: a path that cannot be written needs no plan.
  OutputPath output;
  if (options.output_given) {
    if (!prepare_whole_output(options.output, "the D88 file", output, messages)) return kExitError;
  }
  const std::string shown =
      options.output_given ? shown_output(output, options.output) : std::string();

  D88Input input(options.input);
  // The edited files are held against it as they are read, once the catalogues say which.
  if (!standard_output_apart({{input.file(), "the D88 file"}}, messages)) return kExitError;
  if (!input.open(Reading::kToCopy, messages)) return kExitError;
  d88::D88File& d88 = input.d88();
  std::vector<std::uint8_t> from_file;
  std::vector<std::uint8_t>* const images = held_images(input, from_file, messages);
  if (images == nullptr) return kExitError;
  std::vector<std::uint8_t>& held = *images;
  InsertPlan plan;
  if (!plan_edits(d88, held, options, input.shown(), shown, messages, plan)) return kExitError;

  warn_of_links(output, options.output, messages);
  NewD88File contents(d88, held);
  if (!options.dry_run &&
      !write_whole_output(contents, output, options.output, input.shown(), out, messages)) {
    return kExitError;
  }
  // Standard output holds the D88 file, if it is the output.
  messages.print(output.standard_output ? err : out,
                 summary(plan, options, shown, options.dry_run));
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
  CLI::Option* output = add_d88_output_option(*command, options->output);
  add_edit_directory(*command, *options);
  add_dry_run_option(*command, options->dry_run);
  command->footer(
      "A DIR that holds none of the files read, but files laid out otherwise (flat, per image, "
      "in another case, one directory down), is refused, saying what to type.");
  command->parse_complete_callback([options, output] {
    check_edit_options(options->edit);
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_insert(*options, out, err);
          }};
}

}  // namespace talvenrode::toolkit
