/*
 * Words what insert has to say: its problems, the line for a changed file and the closing summary.
 * Problems pass through two dispatches, insert_words by source and edit_words by what was found,
 * and refusals end in describe, which adds advice from room_advice, no_free_run and way_out.
 * add_change_line serves both a single line and the summary, so the two read alike. File paths in
 * refusals and change lines carry the root of the edit directory in front.
 */
#include "wording/insert_words.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "disk/catalogue.h"
#include "disk/game_disk.h"
#include "platform/file_kind.h"
#include "platform/path_text.h"
#include "view/numbers.h"
#include "wording/input_words.h"
#include "wording/output_words.h"
#include "wording/words.h"

namespace talvenrode::wording {
namespace {

/// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last item is joined by "and", those between by a comma; for the first nothing is added.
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
  // Takes four bits at a time from the top: for 0x099 the shifts 8, 4 and 0 pick 0, 9 and 9. The
  // loop stops when the shift turns negative, and a slot above 0xFFF would lose its higher digits.
  for (int shift = 8; shift >= 0; shift -= 4) name += kHex[(slot >> shift) & 0xF];
  return name;
}

/// The catalogue a write of a file of image `image` lands on: its own on its track 79, as
/// it mostly is, or whose it is and through which of the disk's tracks it is reached.
std::string catalogue_name(const Overwrites& overwrites, int image) {
  // The short form needs both the file's own image and the usual track; if either is different the
  // reader has to be told whose catalogue is meant.
  if (overwrites.catalogue_image == image && overwrites.catalogue_track == kCatalogueTrack) {
    return "the catalogue (track " + std::to_string(kCatalogueTrack) + ")";
  }
  std::string name = "the catalogue of image " + std::to_string(overwrites.catalogue_image);
  // A negative track means there is none to name, so the image alone is given.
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
  // The catalogue takes the first place in the list, so it may push out a file that would
  // otherwise be named. That file joins the count: with a limit of 3, the catalogue and three
  // files show the catalogue and two files, and `more` goes up by one. This must be worked out
  // before the resize, which hides the excess.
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
  // Three outcomes follow. With a room of 1024 and a grown room of 4096, a size of 3000 is told
  // that --grow allows up to 4,096, and a size of 5000 that even --grow allows no more; if growing
  // adds nothing, the message says so.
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
  // With no free unit there is no largest run and no place to give, so the sentence ends here.
  // When tracks are reserved, `where` limits the claim to the units outside them.
  if (run.largest == 0) return text + "; no unit is free" + where;
  return text + "; the largest free run" + where + " is " +
         counted(static_cast<std::uint64_t>(run.largest), "byte", "bytes") + " (" +
         place_name(run.largest_track, run.largest_offset) + ")";
}

/// What would let `refusal` through, as its message ends: "" where nothing is said.
std::string way_out(const Refusal& refusal) {
  // Each text starts with "; " because it is appended to a finished sentence, and "" leaves that
  // sentence as it is.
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
      // Without any free unit, the largest run and its place would mean nothing, so this is tested
      // first.
      if (way.largest == 0) return "; no unit is free for --relocate to move it to";
      return "; no free run would hold it for --relocate: the largest is " +
             counted(static_cast<std::uint64_t>(way.largest), "byte", "bytes") + " (" +
             place_name(way.largest_track, way.largest_offset) + ")";
  }
  return "";
}

/// The message for `refusal`; `root` goes before the paths of files.
std::string describe(const Refusal& refusal, const std::string& root) {
  // Most messages start with this path. Those about a changed catalogue or two images with one
  // disk number leave it out, since they concern images and not a single file. Each case asks the
  // refusal only for the figures that go with its kind.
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
      // Both kinds share the wording because one write can land on the catalogue and on files
      // together, and overwritten lists whatever it hits.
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
      // Slots count from 0, so the last one named is kSlotCount - 1.
      return file + "there is no slot " + slot_name(refusal.empty_slot().slot) +
             " to add it to; a catalogue has slots " + slot_name(0) + " to " +
             slot_name(kSlotCount - 1);
    // The slot is empty but its entry still records something; the track and offset found there
    // are shown so the user can see what --add declined to replace.
    case RefusalKind::kEntryNotBlank:
      return file + "the entry of empty slot " + slot_name(refusal.empty_slot().slot) +
             " is not blank (" +
             place_name(refusal.empty_slot().track, refusal.empty_slot().offset) +
             "); --add fills only an entry of zeros";
  }
  return file;
}

// The part after the last slash: "000/FILE001A" gives "FILE001A", and a path without a slash is
// returned whole.
std::string name_in(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a difference in case the bare name is enough, since that is what has to change; for a wrong
// place the whole path is given, because there the directory matters.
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
std::string mismatch(const LayoutMismatch& found, const std::string& directory, bool flat) {
  const bool many = found.count > 1;
  std::string text =
      (directory.empty() ? std::string("the working directory") : shown_path(directory)) +
      " holds " + shown_path(found.first) +
      (many ? " and " +
                  counted(static_cast<std::uint64_t>(found.count - 1), "more file", "more files")
            : std::string());
  // The layout the directory really has: the one asked for, turned round when other_layout is set.
  // Asked without --flat and finding the other layout gives true, and the advice becomes "add
  // --flat"; asked with it, false and "drop --flat".
  const bool flat_found = flat != found.other_layout;
  if (!found.deeper.empty()) text += " one directory down";
  if (found.other_layout) {
    if (!found.deeper.empty()) text += ",";
    // Traced for one file FILE001A found in DIR without --flat: "DIR holds FILE001A", " at its
    // top, as", " extract --flat writes ", "it", and at the end "; add --flat".
    text += flat_found ? (found.deeper.empty() ? " at its top, as" : " as")
                       : " in directories per image, as";
    text += flat_found ? " extract --flat writes " : " extract writes ";
    text += many ? "them" : "it";
    if (!flat_found) text += " without --flat";
  }
  if (found.other_case) {
    // The comma is needed only when a clause about the layout or the depth stands before this one.
    text += std::string(found.other_layout || !found.deeper.empty() ? "," : "") +
            (many ? " whose names differ" : " whose name differs") +
            " from the output names in case";
  }
  // Each of the three findings adds its own piece of advice, in the order the text told them, and
  // listed joins them, so a directory with several differences is put right in one go. A finding
  // without advice here would leave the sentence ending in a semicolon.
  std::vector<std::string> advice;
  if (!found.deeper.empty())
    advice.push_back("use -C " + shown_root(directory) + shown_path(found.deeper));
  if (found.other_layout) advice.push_back(flat_found ? "add --flat" : "drop --flat");
  if (found.other_case) {
    advice.push_back(std::string(many ? "give them" : "give it") + " upper-case names (" +
                     name_in(found.first_read) + ")");
  }
  return text + "; " + listed(advice);
}

std::string read_failure(const ReadFailure& failure, const std::string& directory) {
  // An empty path means the directory itself could not be read; an empty directory name is the
  // working directory and is shown as ".".
  if (failure.path.empty()) {
    return "cannot read directory " + shown_path(directory.empty() ? std::string(".") : directory) +
           ": " + reason(failure.error);
  }
  const std::string path = shown_root(directory) + shown_path(failure.path);
  // Comes before the tests of the error, so that a file which standard output writes to gets its
  // own message and is not reported as a failed read.
  if (failure.written) return standard_output_refused(path + ", an edited file");
  // An error of 0 means no system call failed: the file was turned down for its kind, so the kind
  // is named in place of a reason.
  if (failure.error == 0) {
    return "cannot read " + path + ": it is " + file_kind_name(failure.kind) +
           ", not a regular file";
  }
  return "cannot read " + path + ": " + reason(failure.error);
}

/// The line of a file written: its sizes, and where it went when it did not stay.
/// Appends the line of `change` to `text`, in place: there may be one for each of 32,768
/// files, and a string of each part would cost them more than the plan does.
void add_change_line(std::string& text, const FileChange& change, const std::string& root,
                     Layout layout) {
  text += root;
  text += shown_path(change.path(layout));
  text += ": ";
  // An added file had no size before, so its line gives the new size alone.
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
      // Told for moved files only, since a file that stayed or was added has no earlier place in
      // which to grow.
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

// The line comes without a line end; insert_summary adds one itself after each line.
std::string change_words(const FileChange& change, const std::string& root, Layout layout) {
  std::string text;
  add_change_line(text, change, root, layout);
  return text;
}

// The directory and layout travel with the problem because what was found holds paths relative to
// the edit directory. The last branch takes whatever is none of the three types before it and
// treats it as a Refusal, so a new type needs a branch of its own ahead of it.
std::string edit_words(const commands::EditProblem& problem) {
  const std::string& directory = problem.directory;
  const std::string root = shown_root(directory);
  return std::visit(
      [&](const auto& found) -> std::string {
        using Found = std::decay_t<decltype(found)>;
        if constexpr (std::is_same_v<Found, NotRead>) {
          return not_read(found, root);
        } else if constexpr (std::is_same_v<Found, ReadFailure>) {
          return read_failure(found, directory);
        } else if constexpr (std::is_same_v<Found, LayoutMismatch>) {
          // mismatch needs to know the layout that was asked for, since the finding says only
          // whether the other one was met.
          return mismatch(found, directory, problem.layout == Layout::kFlat);
        } else {
          return describe(found, root);
        }
      },
      problem.found);
}

// Problems of reading the input and of writing the result have shared wording elsewhere; the
// remaining alternative is an EditProblem, which edit_words takes apart further.
std::string insert_words(const commands::InsertProblem& problem) {
  return std::visit(
      [](const auto& found) -> std::string {
        using Found = std::decay_t<decltype(found)>;
        if constexpr (std::is_same_v<Found, commands::InputProblem>) {
          return input_words(found);
        } else if constexpr (std::is_same_v<Found, commands::WriteProblem>) {
          return write_words(found);
        } else {
          return edit_words(found);
        }
      },
      problem);
}

// Gives one line for each changed file and then the totals. The plan is const and stays in its own
// order; only the output is sorted.
std::string insert_summary(const commands::PlannedEdits& planned, const std::string& directory,
                           Layout layout, const std::string& output, bool dry_run) {
  const std::vector<FileChange>& changed = planned.changes;
  const commands::InsertFigures& figures = planned.figures;
  const std::string root = shown_root(directory);
  // In the order of images and slots, as they lie in the edit directory; the plan has the
  // files placed after those written where they lie.
  const auto before = [](const FileChange& a, const FileChange& b) {
    // The image decides first and the slot within it second: slot 9 of image 0 comes before slot 2
    // of image 1.
    return a.image != b.image ? a.image < b.image : a.slot < b.slot;
  };
  // Stays empty when the plan is already in order, and the loops below take that as the sign to
  // walk the plan directly. An unsorted plan has at least two changes, so the two cases cannot be
  // confused. Pointers are sorted so that no FileChange is copied; they are valid as long as
  // `planned` is left unchanged.
  std::vector<const FileChange*> changes;
  if (!std::is_sorted(changed.begin(), changed.end(), before)) {
    changes.reserve(changed.size());
    for (const FileChange& change : changed) changes.push_back(&change);
    std::stable_sort(
        changes.begin(), changes.end(),
        [&before](const FileChange* a, const FileChange* b) { return before(*a, *b); });
  }
  // One string of every line, made once: there may be a line for each of 32,768 files.
  // Room it does not fill is never touched.
  std::string text;
  // An estimate, not a limit: 128 bytes a line beside the root, and 256 for the totals. With a
  // root of 4 characters, 10 changes reserve 10 * 132 + 256 = 1576 bytes; longer text still fits,
  // as the string grows.
  text.reserve(changed.size() * (root.size() + 128) + 256);
  const auto line = [&](const FileChange& change) {
    add_change_line(text, change, root, layout);
    text += '\n';
  };
  if (changes.empty()) {
    for (const FileChange& change : changed) line(change);
  } else {
    for (const FileChange* change : changes) line(*change);
  }
  const std::string written = output.empty() ? "a new D88 file" : output;
  // The unchanged and absent counts are given even when 0, while added and not read files are
  // mentioned only when there are some. A dry run differs in its verb alone, so its totals can be
  // compared with those of the real run.
  text += std::string(dry_run ? "would write " : "wrote ") + written + ": " +
          counted(figures.changed, "file", "files") + " changed, " +
          (figures.added > 0 ? grouped(figures.added) + " added, " : std::string()) +
          grouped(figures.unchanged) + " unchanged, " + grouped(figures.absent) + " not present";
  if (figures.not_read > 0) text += ", " + grouped(figures.not_read) + " not read";
  text += '\n';
  return text;
}

}  // namespace talvenrode::wording
