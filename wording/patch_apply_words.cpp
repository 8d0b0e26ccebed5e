/*
 * Words what is said when a patch is applied to a D88 file: problems through apply_problem_words
 * and the closing report through applied_text. Problems of input, output, patch or manifest go to
 * other wording functions, while an ApplyNotice goes to notice_words, where its kind picks a list
 * in the GameApplyResult and its index an entry. Many entries hold indexes of their own into the
 * manifest's files, so a notice must be worded with the result it came from. Placement refusals
 * and moved files borrow insert's wording through InsertWords.
 */
#include "wording/patch_apply_words.h"

#include <algorithm>
#include <map>
#include <utility>

#include "d88/names.h"
#include "disk/layout.h"
#include "platform/path_text.h"
#include "view/numbers.h"
#include "wording/input_words.h"
#include "wording/output_words.h"
#include "wording/patch_input_words.h"
#include "wording/patch_words.h"
#include "wording/words.h"

namespace talvenrode::wording {
namespace {

using commands::ApplyNotice;
using commands::ApplyResult;

// Any value but 0 counts as set. Only 0x10 is left bare; another, such as 0x20, is shown with its
// byte, so that a change from one nonzero value to another does not read "set -> set".
std::string flag_words(int value) {
  if (value == 0) return "clear";
  return value == 0x10 ? std::string("set") : "set (" + byte_hex(value) + ")";
}

std::string media_words(int value) {
  return "media type " + byte_hex(value) + " (" + d88::media_type_name(value) + ")";
}

std::string disk_words(const ImageHeader& header) {
  if (header.is_game_disk()) return "disk " + std::to_string(header.disk_number) + " of the game";
  return std::string("not a disk of the game (") + not_a_game_disk_because(header.check) + ")";
}

/// A file the patch keeps that the dump `input` holds otherwise than the patch's source:
/// "000/FILE0003: mydump.d88 has CRC-32 a0cf7f29, the patch's source 5e3b0f11; kept".
std::string kept_file_text(const DumpDifference& d, const std::string& input) {
  // The path is built from the dump's disk number, not the source's, as the line speaks of the
  // file in the dump.
  const std::string path =
      shown_path(image_directory_name(d.image) + "/" + output_name(d.dump.disk_number, d.slot));
  const SlotSide& dump = d.dump_file;
  const SlotSide& source = d.source_file;
  // The short form needs both files readable and equal in size, so that the CRCs alone tell them
  // apart. A missing or unreadable file, or sizes of 100 and 90 bytes, take the long form below.
  if (dump.used && source.used && dump.written && source.written &&
      dump.entry.size == source.entry.size) {
    return path + ": " + input + " has CRC-32 " + hex32(dump.crc32) + ", the patch's source " +
           hex32(source.crc32) + "; kept";
  }
  // `used` is tested before `written`, so a size is given only for a file that exists and a CRC
  // only for one that could be read.
  const auto words = [](const SlotSide& side) {
    if (!side.used) return std::string("no such file");
    const std::string size = counted(static_cast<std::uint64_t>(side.entry.size), "byte", "bytes");
    if (!side.written) return "a file of " + size + " that cannot be read";
    return "a file of " + size + " with CRC-32 " + hex32(side.crc32);
  };
  return path + ": " + input + " has " + words(dump) + ", the patch's source " + words(source) +
         "; kept";
}

/// What of the dump `input` differs from the patch's source, as a warning says it.
std::string difference_text(const DumpDifference& d, const Manifest& manifest,
                            const std::string& input) {
  using Kind = DumpDifference::Kind;
  const std::string image = "image " + std::to_string(d.image) + ": ";
  // Goes only into the sentences made by `field`; the other kinds state for themselves what
  // becomes of the bytes.
  const std::string kept = d.kept ? "; kept" : "; the patch changes it";
  // The dump's value comes first with its label and the source's follows bare, as in "image 0:
  // recorded size 100 in my.d88, 90 in the patch's source; kept". Callers put the label in the
  // first argument only.
  const auto field = [&](const std::string& dump, const std::string& source) {
    return image + dump + " in " + input + ", " + source + " in the patch's source" + kept;
  };
  switch (d.kind) {
    case Kind::kName:
      return field("name " + d88::quoted_name(d.dump.name.c_str()),
                   d88::quoted_name(d.source.name.c_str()));
    case Kind::kWriteProtect:
      return field("write-protect flag " + flag_words(d.dump.write_protect),
                   flag_words(d.source.write_protect));
    case Kind::kMediaType:
      return field(
          media_words(d.dump.media_type),
          byte_hex(d.source.media_type) + " (" + d88::media_type_name(d.source.media_type) + ")");
    case Kind::kSize:
      // A negative recorded size is shown as 0, because the cast to an unsigned type would turn -1
      // into a number of twenty digits.
      return field("recorded size " + grouped(static_cast<std::uint64_t>(std::max(d.dump.size, 0))),
                   grouped(static_cast<std::uint64_t>(std::max(d.source.size, 0))));
    case Kind::kDisk:
      return image + disk_words(d.dump) + " in " + input + ", " + disk_words(d.source) +
             " in the patch's source; its files are not compared";
    case Kind::kMissingImage:
      return image + "not in " + input + ", which has fewer images than the patch's source";
    case Kind::kFile:
      // d.file is an index into the manifest's files and is read for this kind alone.
      return shown_path(manifest.files[d.file].path()) +
             ": differs from the patch's source; replaced by the "
             "patch";
    case Kind::kKeptFiles:
      return image + "files the patch does not change differ from the patch's source; kept";
    case Kind::kKeptFile:
      return kept_file_text(d, input);
    // Only a game disk has files for bytes to lie outside of, so the source's header decides which
    // wording fits.
    case Kind::kRest:
      return image +
             (d.source.is_game_disk() ? "bytes outside the game's files differ"
                                      : "its bytes differ") +
             " from the patch's source; kept where the patch does not write";
    case Kind::kOutsideImages:
      break;
  }
  // Bytes outside the images belong to none of them, so this sentence starts with the dump and
  // leaves out the image prefix.
  return input +
         " differs from the patch's source outside its disk images; kept where the "
         "patch does not write";
}

/// A file as a refusal names it: "a file of 291 bytes with CRC-32 1c291ca3".
std::string file_words(const SlotSide& side) {
  if (!side.used) return "no such file";
  const std::string size = counted(static_cast<std::uint64_t>(side.entry.size), "byte", "bytes");
  // An unreadable file is described by its size alone, as its CRC would not stand for its
  // contents.
  if (!side.written) return "a file of " + size + " that cannot be read";
  return "a file of " + size + " with CRC-32 " + hex32(side.crc32);
}

/// Why the result of carrying the patch over to `input` is not kept.
std::string refusal_text(const DumpRefusal& r, const Manifest& manifest, const std::string& input) {
  using Kind = DumpRefusal::Kind;
  const std::string image = "image " + std::to_string(r.image) + ": ";
  // The refusal brings its own path, which also serves kOtherFileChanges. r.file is used as an
  // index only inside the first two cases, so do not look it up ahead of the switch.
  const std::string path = shown_path(r.path);
  switch (r.kind) {
    case Kind::kFileDiffers: {
      const SlotSide& before = manifest.files[r.file].before;
      // With equal sizes and both files readable, giving the sizes would explain nothing, so only
      // the CRCs are set side by side. A dump file of 291 bytes against one of 331 takes the
      // longer sentence, which gives size and CRC for both.
      const bool crc_only = r.dump.used && before.used && r.dump.written && before.written &&
                            r.dump.entry.size == before.entry.size;
      if (crc_only) {
        return path + ": " + input + " has CRC-32 " + hex32(r.dump.crc32) +
               ", the patch was made from " + hex32(before.crc32);
      }
      return path + ": " + input + " has " + file_words(r.dump) +
             (before.used ? ", the patch was made from " + file_words(before)
                          : ", the patch's source has none");
    }
    case Kind::kFileNotAsMade: {
      // What the patch intends is tested first: a file to be removed that remains, then a file to
      // be made that is missing, and last a file that is there with other contents or size.
      const SlotSide& after = manifest.files[r.file].after;
      if (!after.used)
        return path + ": would be " + file_words(r.result) + ", which the patch removes";
      if (!r.result.used)
        return path + ": would not be there, where the patch makes " + file_words(after);
      return path + ": would read back as " + file_words(r.result) +
             ", not as the patch makes it (" + file_words(after) + ")";
    }
    case Kind::kOtherFileChanges:
      return path + ": would no longer read as it does in " + input;
    case Kind::kCatalogueChanges:
      return image + "its catalogue would change beyond the entries of the files the patch changes";
    case Kind::kNoLongerGameDisk:
      break;
  }
  return image + "would no longer be a disk of the game";
}

/// What of `input` a file would be written over, as a landing refusal names it.
std::string landed_on_words(const LandedOn& on, const std::string& input) {
  using Kind = LandedOn::Kind;
  // Each phrase returned here starts with "that", since it continues landing_text's "12 bytes at
  // track 3 offset 40". Two kinds share this opening and add what is wrong with the sector.
  const std::string sector = "that lie in track " + std::to_string(on.track) + " sector " +
                             std::to_string(on.sector) + " in " + input;
  switch (on.kind) {
    case Kind::kFile:
      return "that hold " + shown_path(on.path) + " in " + input;
    case Kind::kCatalogue:
      return "that hold the catalogue of image " + std::to_string(on.image) + " in " + input;
    // Only the bytes that matter are named: the status alone when the deleted mark is 0, the mark
    // alone when the status is 0, and both joined by "and" when neither is.
    case Kind::kDamagedSector: {
      const std::string status = "status is " + byte_hex(on.status);
      const std::string deleted = "deleted mark is " + byte_hex(on.deleted);
      if (on.deleted == 0) return sector + ", whose " + status;
      return sector + ", whose " + (on.status == 0 ? deleted : status + " and " + deleted);
    }
    case Kind::kOutsideImage:
      return sector + ", whose data lies outside image " + std::to_string(on.image);
    case Kind::kNoDiskData:
      return "that no disk of the game reads in " + input;
    case Kind::kData:
      break;
  }
  return "that are not free in " + input;
}

/// Why a file the patch moves, adds or grows may not land where the patch puts it.
std::string landing_text(const LandingRefusal& r, const Manifest& manifest,
                         const std::string& input, bool relocating) {
  // The byte count, track, offset and r.on describe one stretch, and r.more counts the bytes
  // beyond it. With 16 and 240 the text names the place of the 16 and ends with 240 bytes more.
  std::string text =
      shown_path(manifest.files[r.file].path()) + " would be written over " +
      counted(r.bytes, "byte", "bytes") + " at track " + std::to_string(r.track) + " offset " +
      grouped(static_cast<std::uint64_t>(r.offset)) + " " + landed_on_words(r.on, input) +
      (r.source_free ? " (free in the patch's source)" : " (not as the patch's source holds them)");
  if (r.more > 0) text += ", and " + counted(r.more, "byte", "bytes") + " more that are not free";
  // The hint is left out when the option is already on or when this file could not be moved by it.
  if (!relocating && r.relocatable) text += "; --relocate places it in free space instead";
  return text;
}

// ---- What was written, beside the files' lines ------------------------------------------

std::string number(std::int64_t value) {
  // The sign comes off before the cast, so -1234 becomes "-" and the grouped 1234 instead of a
  // value near 2 to the 64th. The lowest std::int64_t has no positive counterpart and must not be
  // passed.
  return value < 0 ? "-" + grouped(static_cast<std::uint64_t>(-value))
                   : grouped(static_cast<std::uint64_t>(value));
}

/// A media type as a change gives it: "10 (2D)".
std::string media_value_words(int value) {
  return byte_hex(value) + " (" + d88::media_type_name(value) + ")";
}

/// "331 bytes with CRC-32 1c291ca3", with where it lies when `placed`.
std::string side_words(const SlotSide& side, bool placed) {
  // An unused side has neither size nor place, so it returns before `placed` is looked at.
  if (!side.used) return "none";
  std::string text = counted(static_cast<std::uint64_t>(side.entry.size), "byte", "bytes") +
                     (side.written ? " with CRC-32 " + hex32(side.crc32) : " that cannot be read");
  if (placed) {
    text += " at track " + std::to_string(side.entry.start_track) + " offset " +
            grouped(static_cast<std::uint64_t>(side.entry.start_offset));
  }
  return text;
}

}  // namespace

// The line has no newline; applied_lines adds it. An added image is described from its `after`
// side only, and a removed one from neither side.
std::string other_change_line(const OtherChange& change) {
  using Kind = OtherChange::Kind;
  const std::string image = "image " + std::to_string(change.image) + ": ";
  const ImageSide& a = change.before;
  const ImageSide& b = change.after;
  switch (change.kind) {
    case Kind::kName:
      return image + "name " + d88::quoted_name(a.name.c_str()) + " -> " +
             d88::quoted_name(b.name.c_str());
    case Kind::kWriteProtect:
      return image + "write-protect flag " + flag_words(a.write_protect) + " -> " +
             flag_words(b.write_protect);
    case Kind::kMediaType:
      return image + "media type " + media_value_words(a.media_type) + " -> " +
             media_value_words(b.media_type);
    case Kind::kSize:
      // number() keeps a minus sign here, whereas difference_text shows a negative recorded size
      // as 0.
      return image + "recorded size " + number(a.size) + " -> " + number(b.size);
    case Kind::kDisk:
      return image + disk_words(a) + " -> " + disk_words(b);
    case Kind::kRest:
      // Both sides must be game disks for the files to be a fixed point of comparison; if either
      // is not, the line speaks of the image's bytes as a whole.
      return image + (a.is_game_disk() && b.is_game_disk()
                          ? "bytes outside the game's files changed"
                          : "its bytes changed");
    case Kind::kImageAdded:
      return image + "added, " + d88::quoted_name(b.name.c_str());
    case Kind::kImageRemoved:
      return image + "removed";
    case Kind::kOutsideImages:
      break;
  }
  return "bytes outside the disk images changed";
}

std::string mismatch_text(const ManifestMismatch& mismatch, const Manifest& manifest,
                          const WrittenChanges& written, const std::string& patch) {
  using MismatchKind = ManifestMismatch::Kind;
  const std::string start = patch + ": its manifest ";
  // The two indexes belong to different lists: mismatch.written to what the patch wrote and
  // mismatch.file to the manifest. This case reads only the first, the next only the second, and
  // kOtherwise needs both.
  switch (mismatch.kind) {
    case MismatchKind::kNotListed:
      return start + "does not list " + shown_path(written.files[mismatch.written].path()) +
             ", which the patch changes";
    case MismatchKind::kNotMade:
      return start + "lists " + shown_path(manifest.files[mismatch.file].path()) +
             ", which the patch does not change";
    case MismatchKind::kOtherwise:
      break;
  }
  const ManifestFile& listed = manifest.files[mismatch.file];
  const ManifestFile& made = written.files[mismatch.written];
  // Places are given for what was written if the manifest gives them or if the file really moved.
  // When the manifest has none and a file goes from track 3 to track 5, only the second half of
  // the sentence names tracks, which shows the reader the disagreement.
  const bool moved = listed.placed || !made.before.same_place(made.after);
  return start + "says " + shown_path(listed.path()) + " goes from " +
         side_words(listed.before, listed.placed) + " to " +
         side_words(listed.after, listed.placed) + ", and the patch takes it from " +
         side_words(made.before, moved) + " to " + side_words(made.after, moved);
}

std::string unsafe_text(const OtherChange& change, const std::string& input) {
  using Kind = OtherChange::Kind;
  const std::string image = "image " + std::to_string(change.image) + ": ";
  // The default sends the remaining kinds to the closing sentence about bytes outside the images.
  // It also keeps compilers quiet about a new enumerator, so one that concerns an image needs its
  // own case added here.
  switch (change.kind) {
    case Kind::kRest:
      return image + "the patch would change bytes outside the files it lists, where " + input +
             " differs from the patch's source: they may be " + input + "'s own";
    case Kind::kImageAdded:
      return image + "the patch would add it, over bytes of " + input +
             " that its manifest knows nothing of";
    case Kind::kImageRemoved:
      return image + "the patch would remove it from " + input;
    default:
      break;
  }
  return "the patch would change bytes of " + input +
         " outside its disk images, which its manifest knows nothing of";
}

namespace {

/// The lines of the files the patch changes, those placed anew as insert's lines give them.
std::string applied_lines(const GameApplyResult& result, const std::string& input,
                          const InsertWords& insert) {
  const Manifest& manifest = result.manifest.manifest;
  // Relocations refer to files by their index in the manifest, but the loop below walks the list
  // read from the output, whose order need not match. Image and slot are the key both lists share.
  // The pointers stay valid because `result` outlives the map.
  std::map<std::pair<int, int>, const Relocation*> relocations;  // by image and slot
  for (const Relocation& r : result.landings.relocated) {
    const ManifestFile& file = manifest.files[r.file];
    relocations[{file.image, file.slot}] = &r;
  }
  std::string text;
  for (const ManifestFile& file : result.written.files) {
    const auto relocated = relocations.find({file.image, file.slot});
    if (relocated == relocations.end()) {
      // Added without a newline, unlike the two other kinds of line built here.
      text += change_line(file);
      continue;
    }
    const Relocation& r = *relocated->second;
    // Insert's line tells where the file went, and the rest adds where the patch itself would have
    // put it, so the user can see that the result departs from the patch.
    text += insert.change(r.change, "", Layout::kImageDirectories) +
            "; the patch puts it at track " + std::to_string(r.patch_track) + " offset " +
            grouped(static_cast<std::uint64_t>(r.patch_offset)) +
            ", over bytes that are not free in " + input + "\n";
  }
  // Changes that belong to no file follow after all the file lines.
  for (const OtherChange& change : result.written.others) text += other_change_line(change) + "\n";
  return text;
}

/// Why the patch is not applied to the D88 file `input` (as given, shown_path()ed).
std::string refused_words(const ApplyResult& result, const std::string& input) {
  const GameApplyResult& game = result.game;
  const bps::PatchInfo& info = game.bps.info;
  const std::string& patch = result.patch_shown;
  switch (game.outcome) {
    case ApplyOutcome::kReadError:
      return "cannot read " + input + ": " + reason(game.error);
    // game.bps.source_crc is the CRC of the file given, while info.source_crc is the one the patch
    // expects. Swapping them would pin each CRC on the wrong file.
    case ApplyOutcome::kNotTheSource:
      return patch + " was not made from " + input +
             ", and has no manifest to carry it over to another dump: " + input + " has " +
             bytes_and_crc(result.input_size, game.bps.source_crc) + ", the patch's source " +
             bytes_and_crc(info.source_size, info.source_crc);
    // Differing sizes settle the matter, so no CRC is mentioned.
    case ApplyOutcome::kOtherSize:
      return patch + " was not made from " + input + ", whose size differs: " + input + " has " +
             counted(result.input_size, "byte", "bytes") + ", the patch's source " +
             grouped(info.source_size);
    // The size and CRC come from the patch's own record of its target, which the input is said to
    // match already.
    case ApplyOutcome::kAlreadyTarget:
      return input + " is already what " + patch + " makes (" +
             bytes_and_crc(info.target_size, info.target_crc) + ")";
    default:
      break;
  }
  return "cannot apply " + patch + " to " + input;
}

// notice.index has no meaning without the kind, since each case that uses it indexes a different
// list. Pairing a kind with another list would word the wrong entry or read past its end.
std::string notice_words(const ApplyNotice& notice, const ApplyResult& result,
                         const InsertWords& insert) {
  using Kind = ApplyNotice::Kind;
  const GameApplyResult& game = result.game;
  const Manifest& manifest = game.manifest.manifest;
  // Refusals name the D88 file as given; what is said of one carried over, as it is read.
  const std::string input = shown_path(result.input_argument);
  const std::string& patch = result.patch_shown;
  switch (notice.kind) {
    case Kind::kBothStandardInput:
      return "cannot read standard input for both the D88 file and the patch; name one of "
             "them by its path";
    case Kind::kRefused:
      return refused_words(result, input);
    case Kind::kLanding:
      // `relocating` is passed on so that the text does not suggest an option already in use.
      return landing_text(game.landings.refusals[notice.index], manifest, input, result.relocating);
    // The refusal comes from placing a file in free space, so insert's words are used, with no
    // directory before the path.
    case Kind::kPlacement:
      return insert.refusal(game.landings.placement[notice.index], "");
    case Kind::kDumpRefusal:
      return refusal_text(game.refusals[notice.index], manifest, input);
    case Kind::kMismatch:
      return mismatch_text(game.mismatches[notice.index], manifest, game.written, patch);
    case Kind::kUnsafe:
      return unsafe_text(game.unsafe[notice.index], input);
    // The first CRC is that of the dump as read, the second that of the source named by the
    // manifest.
    case Kind::kCarried:
      return result.input_shown + " is another dump than the patch's source (CRC-32 " +
             hex32(game.bps.source_crc) + ", the patch's " + hex32(manifest.source_crc) +
             "); the patch is carried over, as every file it changes reads back as it makes "
             "it";
    case Kind::kDifference:
      return difference_text(game.differences[notice.index], manifest, result.input_shown);
    // Sums up the disagreement for output that was written, where kMismatch above describes a
    // single entry.
    case Kind::kMismatches:
      return patch +
             ": its manifest does not describe what the patch writes; what was written "
             "is read from the output";
    case Kind::kCannotRebase:
      break;
  }
  // Reached for kCannotRebase, the one kind that reads notice.error; refusals over a failed read
  // take theirs from game.error.
  return "cannot make a patch from " + result.input_shown + ": " + reason(notice.error);
}

}  // namespace

std::string apply_problem_words(const commands::ApplyProblem& problem, const ApplyResult& result,
                                const InsertWords& insert) {
  if (const auto* p = std::get_if<commands::InputProblem>(&problem)) return input_words(*p);
  if (const auto* p = std::get_if<commands::WriteProblem>(&problem)) return write_words(*p);
  if (const auto* p = std::get_if<commands::PatchProblem>(&problem)) return patch_problem_words(*p);
  if (const auto* p = std::get_if<commands::ManifestProblem>(&problem))
    return manifest_problem_words(*p);
  // std::get throws std::bad_variant_access on any other alternative, so a type added to
  // ApplyProblem needs its own test above this line.
  return notice_words(std::get<ApplyNotice>(problem), result, insert);
}

std::string applied_text(const ApplyResult& result, const InsertWords& insert) {
  const GameApplyResult& game = result.game;
  // Of what was written, read from it: never the manifest's word.
  const bool manifest = game.manifest.state == ManifestRead::kRead;
  // File lines need a manifest that was read. Without one the report is a single line giving the
  // size and CRC of the result.
  std::string text = manifest ? applied_lines(game, result.input_shown, insert) : std::string();
  // An empty output_shown means there is no path to name, so general words stand in. `dry_run`
  // changes only the verb; the rest of the report is the same.
  text += std::string(result.dry_run ? "would write " : "wrote ") +
          (result.output_shown.empty() ? std::string("a new D88 file") : result.output_shown) +
          ": ";
  // Tested before the manifest, because here the thing written is a patch: rebased_size is the
  // size of that patch, and target_size that of the D88 file it leads to. File lines may still
  // stand above this one.
  if (result.rebase) {
    text += "a BPS patch of " + counted(result.rebased_size, "byte", "bytes") + " from " +
            result.input_shown + " to " + bytes_and_crc(result.target_size, game.bps.target_crc) +
            "\n";
  } else if (manifest) {
    // Counts files only, so two changed files and a renamed image give three lines above and "2
    // files changed" here.
    text += counted(game.written.files.size(), "file", "files") + " changed\n";
  } else {
    text += bytes_and_crc(result.target_size, game.bps.target_crc) + "\n";
  }
  return text;
}

}  // namespace talvenrode::wording
