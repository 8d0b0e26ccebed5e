// talvenrode patch create|apply|info: BPS patches that know the game's files.
//
//   patch create <original.d88> <modified.d88> -o <patch.bps>
//   patch create <original.d88> -C DIR [the edit options of insert] -o <patch.bps>
//   patch apply  <d88file> <patch.bps> -o <out.d88> [--relocate [--reserve TRACKS]...] [-n]
//   patch info   <patch.bps> [--json]
//
// What a patch is, and in what order apply looks at it, is game_patch/game_patch.h's.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_file.h"
#include "d88/names.h"
#include "disk/layout.h"
#include "game_patch/game_patch.h"
#include "insert/insert_plan.h"
#include "patch/bps_encode.h"
#include "platform/file_bytes.h"
#include "platform/input_stream.h"
#include "platform/output_path.h"
#include "toolkit/d88_input.h"
#include "toolkit/edit_options.h"
#include "toolkit/insert_edits.h"
#include "toolkit/messages.h"
#include "toolkit/patch_summary.h"
#include "toolkit/subcommands.h"
#include "toolkit/whole_output.h"
#include "wording/patch_words.h"

namespace talvenrode::toolkit {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using bps::FaultKind;
using wording::bytes_and_crc;
using wording::change_line;

// What a patch read as it comes takes at first; then twice what it holds.
constexpr std::size_t kStreamChunk = 64 * 1024;

struct ApplyCommandOptions {
  std::string input;
  std::string patch;
  std::string output;
  bool output_given = false;
  bool dry_run = false;
  /// patch rebase: the output is a plain BPS patch from the D88 file to what apply makes.
  bool rebase = false;
  RelocateOptions relocate;
};

struct InfoOptions {
  std::string patch;
  bool json = false;
};

// ---- The patch file ---------------------------------------------------------------------

/// The patch `name` as messages name it: its path, or "standard input" for "-".
std::string shown_patch(const std::string& name) {
  return name == "-" ? std::string("standard input") : shown_path(name);
}

/// Reads `stream` to its end into `bytes`. Returns 0, or the errno-style reason of a
/// failed read.
int read_to_end(InputStream& stream, std::vector<std::uint8_t>& bytes) {
  while (!stream.ended()) {
    const std::size_t want = bytes.size() < kStreamChunk ? kStreamChunk : 2 * bytes.size();
    if (const int failed = stream.read_until(bytes, want)) return failed;
  }
  return 0;
}

/// Reads the patch `name` whole: a file, or "-" for standard input, or a pipe or FIFO,
/// read as it comes. False, having said why, if it cannot be.
bool read_patch_file(const std::string& name, std::vector<std::uint8_t>& bytes,
                     Messages& messages) {
  const std::string shown = shown_patch(name);
  const fs::path path = fs::u8path(name);
  std::error_code ignored;
  const fs::file_status status = fs::status(path, ignored);
  if (name == "-" ||
      (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))) {
    InputStream stream;
    const int opened = name == "-" ? stream.open_standard_input() : stream.open(path);
    if (opened != 0) {
      messages.error("cannot open " + shown + ": " + reason(opened));
      return false;
    }
    if (stream.is_terminal()) {
      messages.error("cannot read " + shown + ": it is a terminal");
      return false;
    }
    if (const int failed = read_to_end(stream, bytes)) {
      messages.error("cannot read " + shown + ": " + reason(failed));
      return false;
    }
    return true;
  }
  std::uint64_t size = 0;
  const int error = read_file_bytes(path, std::numeric_limits<std::size_t>::max(), bytes, size);
  if (error == EISDIR) {
    messages.error(shown + " is not a BPS patch: it is a directory");
  } else if (error != 0) {
    messages.error("cannot open " + shown + ": " + reason(error));
  }
  return error == 0;
}

/// Why the codec refused the patch `name`, by the figures of `fault`.
std::string patch_fault(const bps::Fault& fault, const std::string& name) {
  const std::string damaged = name + " is damaged: ";
  const std::string action = "its action at offset " + grouped(fault.offset) + " ";
  switch (fault.kind) {
    case FaultKind::kBadMagic:
      return name + " is not a BPS patch: it does not start with \"BPS1\"";
    case FaultKind::kTooShort:
      return name + " is not a BPS patch: it has " + counted(fault.value, "byte", "bytes") +
             ", fewer than the " + grouped(fault.bound) + " of the smallest";
    case FaultKind::kPatchChecksum:
      return damaged + "its CRC-32 is " + hex32(static_cast<std::uint32_t>(fault.value)) +
             ", and it says " + hex32(static_cast<std::uint32_t>(fault.bound));
    case FaultKind::kNumberPastEnd:
      return damaged + "the number at offset " + grouped(fault.offset) + " runs past its end";
    case FaultKind::kNumberOverflow:
      return damaged + "the number at offset " + grouped(fault.offset) +
             " is larger than 64 bits hold";
    case FaultKind::kMetadataPastEnd:
      return damaged + "its metadata of " + counted(fault.value, "byte", "bytes") +
             " runs past its end (" + grouped(fault.bound) + " are left)";
    case FaultKind::kTargetTooLarge:
      return "cannot apply " + name + ": it makes a file of " +
             counted(fault.value, "byte", "bytes") + ", more than the " + grouped(fault.bound) +
             " this applies";
    case FaultKind::kSourceReadPastEnd:
      return damaged + action + "reads the source up to byte " + grouped(fault.value) +
             ", past its end (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetReadPastEnd:
      return damaged + action + "takes " + counted(fault.value, "byte", "bytes") +
             " from the patch, which has " + grouped(fault.bound) + " left";
    case FaultKind::kCopyBeforeStart:
      return damaged + action + "moves a cursor " + counted(fault.value, "byte", "bytes") +
             " back from byte " + grouped(fault.bound) + ", before the start";
    case FaultKind::kSourceCopyPastEnd:
      return damaged + action + "copies the source up to byte " + grouped(fault.value) +
             ", past its end (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetCopyUnwritten:
      return damaged + action + "copies the target from byte " + grouped(fault.value) +
             ", of which " + grouped(fault.bound) + " are written";
    case FaultKind::kWritePastTarget:
      return damaged + action + "writes the target up to byte " + grouped(fault.value) +
             ", past its size (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetSize:
      return damaged + "its actions make " + counted(fault.value, "byte", "bytes") +
             ", and it says the target has " + grouped(fault.bound);
    case FaultKind::kTargetChecksum:
      return damaged + "it makes a file with CRC-32 " +
             hex32(static_cast<std::uint32_t>(fault.value)) + ", and it says " +
             hex32(static_cast<std::uint32_t>(fault.bound));
    case FaultKind::kOutOfMemory:
      return "cannot apply " + name + ": out of memory for the " +
             counted(fault.value, "byte", "bytes") + " it makes";
    case FaultKind::kSourceSize:
    case FaultKind::kSourceChecksum:
    case FaultKind::kNone:
      break;
  }
  return damaged + "fault " + std::to_string(static_cast<int>(fault.kind));
}

/// The file the patch named `name` on the command line is read from: empty where there is
/// none, as for a pipe.
fs::path patch_file(const std::string& name) {
  return name == "-" ? standard_input_path() : fs::u8path(name);
}

/// Reads the patch file `name` whole and its header into `info`; false, having said why,
/// if it cannot be read or is damaged.
bool read_patch(const std::string& name, std::vector<std::uint8_t>& bytes, bps::PatchInfo& info,
                Messages& messages) {
  if (!read_patch_file(name, bytes, messages)) return false;
  const bps::Fault fault = bps::read_patch_info(bytes.data(), bytes.size(), info);
  if (fault.kind == FaultKind::kNone) return true;
  messages.error(patch_fault(fault, shown_patch(name)));
  return false;
}

/// Warns of a manifest that is there but is not read; `instead` says what is done.
void warn_of_manifest(const ManifestReading& reading, const std::string& name,
                      const std::string& instead, Messages& messages) {
  if (reading.state == ManifestRead::kLaterVersion) {
    messages.warning(name + ": its manifest is of version " + std::to_string(reading.version) +
                     ", which this talvenrode does not read; " + instead);
  } else if (reading.state == ManifestRead::kUnreadable) {
    messages.warning(name + ": its manifest cannot be read (" + reading.why + "); " + instead);
  } else if (reading.state == ManifestRead::kTooLarge) {
    messages.warning(name + ": its manifest is larger than any disk's (" + reading.why +
                     ") and is not read; " + instead);
  }
}

// ---- apply ------------------------------------------------------------------------------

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
  const std::string path =
      shown_path(image_directory_name(d.image) + "/" + output_name(d.dump.disk_number, d.slot));
  const SlotSide& dump = d.dump_file;
  const SlotSide& source = d.source_file;
  if (dump.used && source.used && dump.written && source.written &&
      dump.entry.size == source.entry.size) {
    return path + ": " + input + " has CRC-32 " + hex32(dump.crc32) + ", the patch's source " +
           hex32(source.crc32) + "; kept";
  }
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
  const std::string kept = d.kept ? "; kept" : "; the patch changes it";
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
      return field("recorded size " + grouped(static_cast<std::uint64_t>(std::max(d.dump.size, 0))),
                   grouped(static_cast<std::uint64_t>(std::max(d.source.size, 0))));
    case Kind::kDisk:
      return image + disk_words(d.dump) + " in " + input + ", " + disk_words(d.source) +
             " in the patch's source; its files are not compared";
    case Kind::kMissingImage:
      return image + "not in " + input + ", which has fewer images than the patch's source";
    case Kind::kFile:
      return shown_path(manifest.files[d.file].path()) +
             ": differs from the patch's source; replaced by the "
             "patch";
    case Kind::kKeptFiles:
      return image + "files the patch does not change differ from the patch's source; kept";
    case Kind::kKeptFile:
      return kept_file_text(d, input);
    case Kind::kRest:
      return image +
             (d.source.is_game_disk() ? "bytes outside the game's files differ"
                                      : "its bytes differ") +
             " from the patch's source; kept where the patch does not write";
    case Kind::kOutsideImages:
      break;
  }
  return input +
         " differs from the patch's source outside its disk images; kept where the "
         "patch does not write";
}

/// A file as a refusal names it: "a file of 291 bytes with CRC-32 1c291ca3".
std::string file_words(const SlotSide& side) {
  if (!side.used) return "no such file";
  const std::string size = counted(static_cast<std::uint64_t>(side.entry.size), "byte", "bytes");
  if (!side.written) return "a file of " + size + " that cannot be read";
  return "a file of " + size + " with CRC-32 " + hex32(side.crc32);
}

/// Why the result of carrying the patch over to `input` is not kept.
std::string refusal_text(const DumpRefusal& r, const Manifest& manifest, const std::string& input) {
  using Kind = DumpRefusal::Kind;
  const std::string image = "image " + std::to_string(r.image) + ": ";
  const std::string path = shown_path(r.path);
  switch (r.kind) {
    case Kind::kFileDiffers: {
      const SlotSide& before = manifest.files[r.file].before;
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
  const std::string sector = "that lie in track " + std::to_string(on.track) + " sector " +
                             std::to_string(on.sector) + " in " + input;
  switch (on.kind) {
    case Kind::kFile:
      return "that hold " + shown_path(on.path) + " in " + input;
    case Kind::kCatalogue:
      return "that hold the catalogue of image " + std::to_string(on.image) + " in " + input;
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
  std::string text =
      shown_path(manifest.files[r.file].path()) + " would be written over " +
      counted(r.bytes, "byte", "bytes") + " at track " + std::to_string(r.track) + " offset " +
      grouped(static_cast<std::uint64_t>(r.offset)) + " " + landed_on_words(r.on, input) +
      (r.source_free ? " (free in the patch's source)" : " (not as the patch's source holds them)");
  if (r.more > 0) text += ", and " + counted(r.more, "byte", "bytes") + " more that are not free";
  if (!relocating && r.relocatable) text += "; --relocate places it in free space instead";
  return text;
}

/// The lines of the files the patch changes, those placed anew as insert's lines give them.
std::string applied_lines(const GameApplyResult& result, const std::string& input) {
  const Manifest& manifest = result.manifest.manifest;
  std::map<std::pair<int, int>, const Relocation*> relocations;  // by image and slot
  for (const Relocation& r : result.landings.relocated) {
    const ManifestFile& file = manifest.files[r.file];
    relocations[{file.image, file.slot}] = &r;
  }
  std::string text;
  for (const ManifestFile& file : result.written.files) {
    const auto relocated = relocations.find({file.image, file.slot});
    if (relocated == relocations.end()) {
      text += change_line(file);
      continue;
    }
    const Relocation& r = *relocated->second;
    text += change_words(r.change, "", Layout::kImageDirectories) +
            "; the patch puts it at track " + std::to_string(r.patch_track) + " offset " +
            grouped(static_cast<std::uint64_t>(r.patch_offset)) +
            ", over bytes that are not free in " + input + "\n";
  }
  for (const OtherChange& change : result.written.others) text += other_change_line(change) + "\n";
  return text;
}

/// Says why the patch is not applied; false always.
bool report_refusal(const GameApplyResult& result, const ApplyCommandOptions& options,
                    std::uint64_t input_size, Messages& messages) {
  const bps::PatchInfo& info = result.bps.info;
  const std::string input = shown_path(options.input);
  switch (result.outcome) {
    case ApplyOutcome::kPatchFault:
      messages.error(patch_fault(result.bps.fault, shown_patch(options.patch)));
      break;
    case ApplyOutcome::kReadError:
      messages.error("cannot read " + input + ": " + reason(result.error));
      break;
    case ApplyOutcome::kNotTheSource:
      messages.error(shown_patch(options.patch) + " was not made from " + input +
                     ", and has no manifest to carry it over to another dump: " + input + " has " +
                     bytes_and_crc(input_size, result.bps.source_crc) + ", the patch's source " +
                     bytes_and_crc(info.source_size, info.source_crc));
      break;
    case ApplyOutcome::kOtherSize:
      messages.error(shown_patch(options.patch) + " was not made from " + input +
                     ", whose size differs: " + input + " has " +
                     counted(input_size, "byte", "bytes") + ", the patch's source " +
                     grouped(info.source_size));
      break;
    case ApplyOutcome::kAlreadyTarget:
      messages.error(input + " is already what " + shown_patch(options.patch) + " makes (" +
                     bytes_and_crc(info.target_size, info.target_crc) + ")");
      break;
    case ApplyOutcome::kRefused:
      for (const LandingRefusal& refusal : result.landings.refusals) {
        messages.error(
            landing_text(refusal, result.manifest.manifest, input, options.relocate.relocate));
      }
      for (const Refusal& refusal : result.landings.placement) {
        messages.error(refusal_words(refusal, ""));
      }
      for (const DumpRefusal& refusal : result.refusals) {
        messages.error(refusal_text(refusal, result.manifest.manifest, input));
      }
      for (const ManifestMismatch& mismatch : result.mismatches) {
        messages.error(mismatch_text(mismatch, result.manifest.manifest, result.written,
                                     shown_patch(options.patch)));
      }
      for (const OtherChange& change : result.unsafe) messages.error(unsafe_text(change, input));
      break;
    case ApplyOutcome::kApplied:
    case ApplyOutcome::kCarried:
      break;
  }
  return false;
}

/// Warns that the patch was carried over to another dump, and how it differs.
void report_carried(const GameApplyResult& result, const std::string& input, Messages& messages) {
  const Manifest& manifest = result.manifest.manifest;
  messages.warning(input + " is another dump than the patch's source (CRC-32 " +
                   hex32(result.bps.source_crc) + ", the patch's " + hex32(manifest.source_crc) +
                   "); the patch is carried over, as every file it changes reads back as it makes "
                   "it");
  for (const DumpDifference& d : result.differences) {
    messages.warning(difference_text(d, manifest, input));
  }
}

/// A plain BPS patch, with no manifest, from `source` to `target`; empty when either is
/// larger than the encoder counts.
std::vector<std::uint8_t> rebased_patch(const std::vector<std::uint8_t>& source,
                                        const std::vector<std::uint8_t>& target) {
  std::vector<std::uint8_t> patch;
  if (!bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", patch)) {
    patch.clear();
  }
  return patch;
}

int run_apply(const ApplyCommandOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  // Before any other work: a path that cannot be written needs no patching.
  OutputPath output;
  if (options.output_given) {
    if (!prepare_whole_output(options.output, options.rebase ? "the patch" : "the D88 file", output,
                              messages)) {
      return kExitError;
    }
    if (replaces(output, patch_file(options.patch))) {
      messages.error("will not overwrite " + shown_path(options.output) +
                     ": it is the patch being read");
      return kExitError;
    }
    if (options.rebase && replaces(output, D88Input(options.input).file())) {
      messages.error("will not overwrite " + shown_path(options.output) +
                     ": it is the D88 file being read");
      return kExitError;
    }
  }
  D88Input input(options.input);
  if (!standard_output_apart(
          {{input.file(), "the D88 file"}, {patch_file(options.patch), "the patch"}}, messages)) {
    return kExitError;
  }
  const std::string shown =
      options.output_given ? shown_output(output, options.output) : std::string();
  const auto nothing_written = [&] {
    messages.error(shown.empty() ? std::string("nothing written") : "nothing written to " + shown);
    return kExitError;
  };

  if (options.input == "-" && options.patch == "-") {
    messages.error(
        "cannot read standard input for both the D88 file and the patch; name one of "
        "them by its path");
    return nothing_written();
  }
  // The patch first: what is wrong with it is wrong whatever the D88 file.
  std::vector<std::uint8_t> patch;
  bps::PatchInfo info;
  if (!read_patch(options.patch, patch, info, messages)) return nothing_written();
  std::string().swap(info.metadata);  // apply reads it again: held once is enough
  if (!input.open(Reading::kWhole, messages)) return kExitError;
  std::vector<std::uint8_t>& source = input.bytes();
  GameApplyResult result =
      apply_game_patch(patch.data(), patch.size(), source.data(), source.size(),
                       bps::kDefaultMaxTargetSize, options.relocate);
  warn_of_manifest(result.manifest, shown_patch(options.patch),
                   "it is applied as a plain BPS patch", messages);
  if (!result.ok()) {
    report_refusal(result, options, source.size(), messages);
    return nothing_written();
  }
  if (result.outcome == ApplyOutcome::kCarried) report_carried(result, input.shown(), messages);
  if (!result.mismatches.empty()) {
    messages.warning(shown_patch(options.patch) +
                     ": its manifest does not describe what the patch writes; what was written "
                     "is read from the output");
    for (const ManifestMismatch& mismatch : result.mismatches) {
      messages.warning(mismatch_text(mismatch, result.manifest.manifest, result.written,
                                     shown_patch(options.patch)));
    }
  }
  std::vector<std::uint8_t> rebased;
  if (options.rebase) {
    rebased = rebased_patch(source, result.bps.target);
    if (rebased.empty()) {
      messages.error("cannot make a patch from " + input.shown() + ": " + reason(EFBIG));
      return nothing_written();
    }
  }
  std::vector<std::uint8_t>().swap(source);

  warn_of_links(output, options.output, messages);
  const std::vector<std::uint8_t>& target = result.bps.target;
  BytesContents contents(options.rebase ? rebased.data() : target.data(),
                         options.rebase ? rebased.size() : target.size());
  if (!options.dry_run && !write_whole_output(contents, output, options.output,
                                              shown_patch(options.patch), out, messages)) {
    return kExitError;
  }
  // Of what was written, read from it: never the manifest's word.
  const bool manifest = result.manifest.state == ManifestRead::kRead;
  std::string text = manifest ? applied_lines(result, input.shown()) : std::string();
  text += std::string(options.dry_run ? "would write " : "wrote ") +
          (shown.empty() ? std::string("a new D88 file") : shown) + ": ";
  if (options.rebase) {
    text += "a BPS patch of " + counted(rebased.size(), "byte", "bytes") + " from " +
            input.shown() + " to " + bytes_and_crc(target.size(), result.bps.target_crc) + "\n";
  } else if (manifest) {
    text += counted(result.written.files.size(), "file", "files") + " changed\n";
  } else {
    text += bytes_and_crc(target.size(), result.bps.target_crc) + "\n";
  }
  // Standard output holds the D88 file, if it is the output.
  messages.print(output.standard_output ? err : out, text);
  return messages.failed() ? kExitError : kExitOk;
}

// ---- info -------------------------------------------------------------------------------

std::string info_text(const InfoOptions& options, std::size_t size, const bps::PatchInfo& info,
                      const ManifestReading& reading) {
  std::string text = shown_patch(options.patch) + ": a BPS patch of " +
                     counted(size, "byte", "bytes") + "\n" +
                     "source: " + bytes_and_crc(info.source_size, info.source_crc) + "\n" +
                     "target: " + bytes_and_crc(info.target_size, info.target_crc) + "\n" +
                     "actions: " + counted(info.actions_size, "byte", "bytes") + "\n" +
                     "metadata: " + counted(info.metadata.size(), "byte", "bytes");
  if (reading.state != ManifestRead::kRead) {
    return text + (info.metadata.empty() || reading.state != ManifestRead::kNone
                       ? "\n"
                       : ", not a manifest of talvenrode's\n");
  }
  const Manifest& manifest = reading.manifest;
  // The manifest's word, which nothing here has checked: a claim, not a change.
  text +=
      ", its manifest says it changes " + counted(manifest.files.size(), "file", "files") + "\n";
  for (const ManifestFile& file : manifest.files) text += "  " + change_line(file);
  return text;
}

std::string info_json(const InfoOptions& options, std::size_t size, const bps::PatchInfo& info,
                      const ManifestReading& reading) {
  Json json = Json::object();
  json["file"] = options.patch;
  json["size"] = size;
  json["source"] = Json::object();
  json["source"]["size"] = info.source_size;
  json["source"]["crc32"] = hex32(info.source_crc);
  json["target"] = Json::object();
  json["target"]["size"] = info.target_size;
  json["target"]["crc32"] = hex32(info.target_crc);
  json["actions_size"] = info.actions_size;
  json["metadata_size"] = info.metadata.size();
  json["manifest"] = reading.state == ManifestRead::kRead
                         ? Json::parse(manifest_text(reading.manifest))
                         : Json(nullptr);
  // The path may hold any bytes on POSIX; they become U+FFFD rather than an exception.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int run_info(const InfoOptions& options, std::ostream& out, std::ostream& err) {
  Messages messages(err);
  if (!standard_output_apart({{patch_file(options.patch), "the patch"}}, messages)) {
    return kExitError;
  }
  std::vector<std::uint8_t> patch;
  bps::PatchInfo info;
  if (!read_patch(options.patch, patch, info, messages)) return kExitError;
  const ManifestReading reading = read_patch_manifest(info);
  warn_of_manifest(reading, shown_patch(options.patch), "only its header is shown", messages);
  messages.print(out, options.json ? info_json(options, patch.size(), info, reading)
                                   : info_text(options, patch.size(), info, reading));
  return messages.failed() ? kExitError : kExitOk;
}

// ---- The command line -------------------------------------------------------------------

Subcommand add_apply(CLI::App& patch) {
  CLI::App* command = patch.add_subcommand(
      "apply", "Apply a BPS patch to a D88 file, or carry it over to another dump");
  const auto options = std::make_shared<ApplyCommandOptions>();
  command->add_option("d88file", options->input, "The D88 file to patch, or - for standard input")
      ->required();
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  CLI::Option* output =
      command
          ->add_option("-o,--output", options->output,
                       "Write the patched D88 file to OUT (may be the input): a regular file is "
                       "replaced whole and keeps its mode, a link is followed to its file, a "
                       "directory, FIFO or device is refused, and - is standard output")
          ->type_name("OUT");
  CLI::Option* relocate = command->add_flag(
      "--relocate", options->relocate.relocate,
      "On another dump, place a file the patch moves, adds or grows over bytes the dump holds "
      "for something else in the first run of free units that holds it instead, as insert "
      "--relocate would, and point its catalogue entry there");
  add_reserve_option(*command, options->relocate.reserved,
                     "Keep files that --relocate places off a track (10) or a range of tracks "
                     "(10-14), of 0 to 78; may be given again")
      ->needs(relocate);
  add_dry_run_option(*command, options->dry_run);
  command->footer(
      "A D88 file other than the patch's source, of the same size, is patched when the patch's "
      "manifest shows that every file it changes reads back as it makes it, and every other "
      "file as it was, and every file it moves, adds or grows lands on bytes free in the dump "
      "(or as the patch's source holds them).");
  command->parse_complete_callback([options, output] {
    require_output_unless_dry_run(*output, options->dry_run, options->output_given);
  });
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_apply(*options, out, err);
          }};
}

Subcommand add_rebase(CLI::App& patch) {
  CLI::App* command = patch.add_subcommand(
      "rebase", "Make a plain BPS patch whose source is this dump, from a patch of another");
  const auto options = std::make_shared<ApplyCommandOptions>();
  options->rebase = true;
  options->output_given = true;
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  command->add_option("d88file", options->input, "The D88 file the new patch starts from")
      ->required();
  command
      ->add_option("-o,--output", options->output,
                   "Write the new patch to FILE: a regular file is replaced whole and keeps its "
                   "mode, a link is followed to its file, a directory, FIFO or device is "
                   "refused, and - is standard output")
      ->type_name("FILE")
      ->required();
  command->footer(
      "The new patch makes what patch apply makes of the D88 file, refused for the same "
      "reasons, and any BPS patcher applies it to exactly that D88 file.");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_apply(*options, out, err);
          }};
}

Subcommand add_info(CLI::App& patch) {
  CLI::App* command =
      patch.add_subcommand("info", "Say what a BPS patch makes, and which files it changes");
  const auto options = std::make_shared<InfoOptions>();
  command->add_option("patch.bps", options->patch, "The patch, or - for standard input")
      ->required();
  command->add_flag("--json", options->json, "Print one JSON document instead of lines");
  return {command, [options](std::ostream& out, std::ostream& err, const Console&) {
            return run_info(*options, out, err);
          }};
}

}  // namespace

Subcommand add_patch(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("patch", "Make and apply BPS patches that know the game's files");
  command->require_subcommand(1);
  const auto subcommands = std::make_shared<std::vector<Subcommand>>(std::vector<Subcommand>{
      add_patch_create(*command), add_apply(*command), add_rebase(*command), add_info(*command)});
  return {command, [subcommands](std::ostream& out, std::ostream& err, const Console& console) {
            for (const Subcommand& subcommand : *subcommands) {
              if (subcommand.command->parsed()) return subcommand.run(out, err, console);
            }
            return kExitUsage;  // require_subcommand(1) leaves no way here
          }};
}

}  // namespace talvenrode::toolkit
