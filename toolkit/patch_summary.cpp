/*
 * Words for the user what a patch wrote or would write, from the change and mismatch records it is
 * given. Each of the three public functions switches on the kind of its record, returns from the
 * cases that have words of their own, and leaves the switch for a sentence at the end. The helpers
 * before them word one value or one side, so that a change reads as "before -> after" in the same
 * terms on both sides. Nothing is printed or kept here: the caller gets a string.
 */
#include "toolkit/patch_summary.h"

#include "d88/names.h"
#include "toolkit/d88_input.h"
#include "toolkit/messages.h"

namespace talvenrode::toolkit {
namespace {

using Kind = OtherChange::Kind;

// The sign is put on by hand, as grouped() is given the magnitude as an unsigned number: -5
// becomes "-" and then grouped(5).
std::string number(std::int64_t value) {
  return value < 0 ? "-" + grouped(static_cast<std::uint64_t>(-value))
                   : grouped(static_cast<std::uint64_t>(value));
}

// Zero and 0x10 get a bare word. Another value keeps its byte in the text, so that a change from
// 0x10 to 0x01 does not read "set -> set".
std::string flag_words(int value) {
  if (value == 0) return "clear";
  return value == 0x10 ? std::string("set") : "set (" + byte_hex(value) + ")";
}

std::string media_words(int value) {
  return byte_hex(value) + " (" + d88::media_type_name(value) + ")";
}

std::string disk_words(const ImageSide& side) {
  if (side.is_game_disk()) return "disk " + std::to_string(side.disk_number) + " of the game";
  return std::string("not a disk of the game (") + not_a_game_disk_because(side.check) + ")";
}

/// "331 bytes with CRC-32 1c291ca3", with where it lies when `placed`.
std::string side_words(const SlotSide& side, bool placed) {
  // An unused slot has no entry to describe, so this comes before the entry is looked at.
  if (!side.used) return "none";
  // The size comes from the entry, so it is told even where `written` is false and there is no
  // CRC-32 to give.
  std::string text = counted(static_cast<std::uint64_t>(side.entry.size), "byte", "bytes") +
                     (side.written ? " with CRC-32 " + hex32(side.crc32) : " that cannot be read");
  if (placed) {
    text += " at track " + std::to_string(side.entry.start_track) + " offset " +
            grouped(static_cast<std::uint64_t>(side.entry.start_offset));
  }
  return text;
}

}  // namespace

std::string other_change_line(const OtherChange& change) {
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
      return image + "media type " + media_words(a.media_type) + " -> " + media_words(b.media_type);
    case Kind::kSize:
      return image + "recorded size " + number(a.size) + " -> " + number(b.size);
    case Kind::kDisk:
      return image + disk_words(a) + " -> " + disk_words(b);
    case Kind::kRest:
      // Only when both sides are disks of the game can the change be told as lying outside the
      // game's files.
      return image + (a.is_game_disk() && b.is_game_disk()
                          ? "bytes outside the game's files changed"
                          : "its bytes changed");
    case Kind::kImageAdded:
      return image + "added, " + d88::quoted_name(b.name.c_str());
    case Kind::kImageRemoved:
      return image + "removed";
    case Kind::kOutsideImages:
      // This kind belongs to no image, so it takes the sentence below, without the "image N: "
      // start.
      break;
  }
  return "bytes outside the disk images changed";
}

std::string mismatch_text(const ManifestMismatch& mismatch, const Manifest& manifest,
                          const WrittenChanges& written, const std::string& patch) {
  using MismatchKind = ManifestMismatch::Kind;
  const std::string start = patch + ": its manifest ";
  switch (mismatch.kind) {
    // Each kind reads only the indexes that mean something for it: `written` here, `file` for
    // kNotMade, and both for kOtherwise below.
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
  // What the patch made is told with its places if the manifest gives places, or if the file
  // moved. A file that only moved would otherwise show the same size and CRC-32 on both sides,
  // with no visible difference.
  const bool moved = listed.placed || !made.before.same_place(made.after);
  return start + "says " + shown_path(listed.path()) + " goes from " +
         side_words(listed.before, listed.placed) + " to " +
         side_words(listed.after, listed.placed) + ", and the patch takes it from " +
         side_words(made.before, moved) + " to " + side_words(made.after, moved);
}

std::string unsafe_text(const OtherChange& change, const std::string& input) {
  const std::string image = "image " + std::to_string(change.image) + ": ";
  switch (change.kind) {
    case Kind::kRest:
      return image + "the patch would change bytes outside the files it lists, where " + input +
             " differs from the patch's source: they may be " + input + "'s own";
    case Kind::kImageAdded:
      return image + "the patch would add it, over bytes of " + input +
             " that its manifest knows nothing of";
    case Kind::kImageRemoved:
      return image + "the patch would remove it from " + input;
    // The kinds without a case of their own share the last sentence, which names no image.
    default:
      break;
  }
  return "the patch would change bytes of " + input +
         " outside its disk images, which its manifest knows nothing of";
}

}  // namespace talvenrode::toolkit
