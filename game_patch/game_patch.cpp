/*
 * Builds a BPS patch that carries a manifest, and applies one either to its own source or to
 * another dump of the same disks. Making reads the facts of both files, lists what changed and
 * writes that manifest into the metadata. Applying fills one GameApplyResult in order: header,
 * manifest, target, then the outcome. On the patch's own source, manifest mismatches are merely
 * recorded; on another dump they refuse the result, as do refusals, unsafe changes and bad
 * landings. The later steps read what earlier ones left in that result, so their order matters.
 */
#include "game_patch/game_patch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "disk/layout.h"
#include "patch/bps_encode.h"
#include "patch/crc32.h"

namespace talvenrode {
namespace {

using Kind = DumpDifference::Kind;
using Refused = DumpRefusal::Kind;

/// The slots of each image that the manifest lists.
std::map<int, std::set<int>> listed_slots(const Manifest& manifest) {
  // An image without a listed file gets no key here, so look it up through slots_of. The sets are
  // ordered, which catalogue_changes relies on.
  std::map<int, std::set<int>> slots;
  for (const ManifestFile& file : manifest.files) slots[file.image].insert(file.slot);
  return slots;
}

// An image with no listed file yields a shared empty set, so the reference is valid either way;
// otherwise it points into `slots`, which must outlive it.
const std::set<int>& slots_of(const std::map<int, std::set<int>>& slots, int image) {
  static const std::set<int> kNone;
  const auto found = slots.find(image);
  return found == slots.end() ? kNone : found->second;
}

// A null image gives an unused side. Since same_file holds two unused sides equal, a file absent
// before and after compares as unchanged.
SlotSide side_of(const ImageFacts* image, int slot) {
  return image ? image->file(slot) : SlotSide{};
}

// ---- Another dump ----------------------------------------------------------------------

DumpDifference difference(Kind kind, const ManifestImage& image, const ImageHeader& dump) {
  DumpDifference d;
  d.kind = kind;
  d.image = image.header.index;
  d.source = image.header;
  d.dump = dump;
  return d;
}

/// The header fields of the dump's image that are not the source's.
void header_differences(const ManifestImage& image, const ImageHeader& dump,
                        const ImageHeader* result, std::vector<DumpDifference>& out) {
  const ImageHeader& source = image.header;
  // Taking a pointer to member lets one body compare fields of different types.
  const auto field = [&](Kind kind, auto member) {
    if (source.*member == dump.*member) return;
    DumpDifference d = difference(kind, image, dump);
    // Source and dump are known to differ here, so equality with the dump means the patch did not
    // overwrite the field. It is false when there is no result image, or when the result holds
    // some third value.
    d.kept = result != nullptr && result->*member == dump.*member;
    out.push_back(d);
  };
  field(Kind::kName, &ImageHeader::name);
  field(Kind::kWriteProtect, &ImageHeader::write_protect);
  field(Kind::kMediaType, &ImageHeader::media_type);
  field(Kind::kSize, &ImageHeader::size);
}

/// Each file the patch keeps that `dump` holds otherwise than the source.
void name_kept_files(const ManifestImage& image, const ImageFacts& dump,
                     const std::set<int>& changed, std::vector<DumpDifference>& out) {
  for (const KeptFileDifference& kept : kept_file_differences(image.kept_files, dump, changed)) {
    DumpDifference d = difference(Kind::kKeptFile, image, dump.header);
    d.slot = kept.slot;
    d.source_file = kept.source;
    d.dump_file = kept.dump;
    out.push_back(d);
  }
}

/// What of the dump differs from the source, image by image, where the manifest can tell.
std::vector<DumpDifference> dump_differences(const Manifest& manifest,
                                             const std::vector<ImageFacts>& dump,
                                             const std::vector<ImageFacts>& result,
                                             std::uint32_t dump_crc) {
  std::vector<DumpDifference> out;
  const auto listed = listed_slots(manifest);
  for (const ManifestImage& image : manifest.images) {
    const auto i = static_cast<std::size_t>(image.header.index);
    // The manifest's image index is used as a position in `dump`. A missing image yields this one
    // difference, as there is nothing else to compare it with.
    if (i >= dump.size()) {
      out.push_back(difference(Kind::kMissingImage, image, {}));
      continue;
    }
    const ImageFacts& facts = dump[i];
    header_differences(image, facts.header, i < result.size() ? &result[i].header : nullptr, out);
    const ImageHeader& source = image.header;
    // The disk number counts only when both sides are disks of the game. If neither is, both
    // branches are skipped and just the header fields and the rest CRC are compared.
    if (source.is_game_disk() != facts.header.is_game_disk() ||
        (source.is_game_disk() && source.disk_number != facts.header.disk_number)) {
      out.push_back(difference(Kind::kDisk, image, facts.header));
    } else if (source.is_game_disk()) {
      for (std::size_t f = 0; f < manifest.files.size(); ++f) {
        const ManifestFile& file = manifest.files[f];
        if (file.image != image.header.index) continue;
        const SlotSide side = facts.file(file.slot);
        // Where the file lies matters only if `placed` is set; same_place also passes when either
        // side is unused.
        if (side.same_file(file.before) && (!file.placed || side.same_place(file.before))) {
          continue;
        }
        DumpDifference d = difference(Kind::kFile, image, facts.header);
        d.file = f;
        d.dump_file = side;
        out.push_back(d);
      }
      const std::set<int> changed = slots_of(listed, image.header.index);
      // This CRC covers the catalogue entry bytes, so it differs for a kept file that merely lies
      // elsewhere, which same_file would not notice.
      const bool kept_differ = kept_files_crc(facts, changed) != image.kept_files_crc;
      // Remembering the count shows below whether name_kept_files added anything. If it did not,
      // or the manifest lists no kept files, one kKeptFiles entry stands for them all.
      const std::size_t named = out.size();
      if (kept_differ && image.has_kept_files) name_kept_files(image, facts, changed, out);
      // Kept files that differ only in where they lie are not named one by one.
      if (kept_differ && out.size() == named) {
        out.push_back(difference(Kind::kKeptFiles, image, facts.header));
      }
    }
    if (facts.rest_crc != image.rest_crc) {
      out.push_back(difference(Kind::kRest, image, facts.header));
    }
  }
  // The whole-file CRC is a last resort: it is reported only when no image gave a more specific
  // difference.
  if (out.empty() && dump_crc != manifest.source_crc) {
    out.push_back(difference(Kind::kOutsideImages, {}, {}));
  }
  return out;
}

/// Whether the catalogues differ but in the entries of `slots`.
bool catalogue_changes(const Catalogue& a, const Catalogue& b, const std::set<int>& slots) {
  // Compares the stretches between the skipped entries. For slots {3, 5} that is from 0 to entry
  // 3, from the end of entry 3 to entry 5, and from the end of entry 5 to kTrackDataSize. Entry
  // offsets must rise with the slot number, or a length would go negative. With no slots the whole
  // block is compared.
  int at = 0;
  for (const int slot : slots) {
    const int entry = entry_offset(slot);
    if (std::memcmp(a.data() + at, b.data() + at, static_cast<std::size_t>(entry - at)) != 0) {
      return true;
    }
    at = entry + kEntrySize;
  }
  return std::memcmp(a.data() + at, b.data() + at, static_cast<std::size_t>(kTrackDataSize - at)) !=
         0;
}

/// Why the result of the patch on `dump` may not be kept; none when it may.
std::vector<DumpRefusal> dump_refusals(const Manifest& manifest,
                                       const std::vector<ImageFacts>& dump,
                                       const std::vector<ImageFacts>& result) {
  std::vector<DumpRefusal> out;
  for (std::size_t f = 0; f < manifest.files.size(); ++f) {
    const ManifestFile& file = manifest.files[f];
    const auto i = static_cast<std::size_t>(file.image);
    DumpRefusal refusal;
    refusal.image = file.image;
    refusal.file = f;
    refusal.path = file.path();
    refusal.dump = side_of(game_disk_facts(dump, i), file.slot);
    refusal.result = side_of(game_disk_facts(result, i), file.slot);
    // Only the result decides. A file that differed in the dump is accepted if it reads back as
    // the manifest's `after`; the dump's side merely chooses which refusal is given.
    if (refusal.result.same_file(file.after)) continue;
    refusal.kind =
        refusal.dump.same_file(file.before) ? Refused::kFileNotAsMade : Refused::kFileDiffers;
    out.push_back(refusal);
  }
  const auto listed = listed_slots(manifest);
  for (std::size_t i = 0; i < dump.size(); ++i) {
    const ImageFacts* before = game_disk_facts(dump, i);
    // An image that is no disk of the game in the dump has no catalogued files to protect, so it
    // is passed over.
    if (before == nullptr) continue;
    DumpRefusal refusal;
    refusal.image = static_cast<int>(i);
    const ImageFacts* after = game_disk_facts(result, i);
    if (after == nullptr) {
      refusal.kind = Refused::kNoLongerGameDisk;
      out.push_back(refusal);
      continue;
    }
    const std::set<int>& slots = slots_of(listed, refusal.image);
    for (const auto& [slot, side] : before->files) {
      // Listed slots were judged in the loop above, against the manifest rather than the dump.
      if (slots.count(slot) != 0) continue;
      const SlotSide now = after->file(slot);
      // same_file ignores position, so an unlisted file whose entry moved but whose bytes read the
      // same passes here and is caught by the catalogue comparison below.
      if (now.same_file(side)) continue;
      refusal.kind = Refused::kOtherFileChanges;
      refusal.path =
          output_path(Layout::kImageDirectories, refusal.image, before->header.disk_number, slot);
      refusal.dump = side;
      refusal.result = now;
      out.push_back(refusal);
    }
    // `before->files` holds used slots only, so an unlisted slot that becomes used in the result
    // shows up here and not in the loop above.
    if (catalogue_changes(before->catalogue, after->catalogue, slots)) {
      // A separate object is used because `refusal` may still hold the path and sides of the last
      // file refused.
      DumpRefusal catalogue;
      catalogue.kind = Refused::kCatalogueChanges;
      catalogue.image = refusal.image;
      out.push_back(catalogue);
    }
  }
  return out;
}

/// Whether the manifest describes the patch whose header is `info`.
bool agrees(const Manifest& manifest, const bps::PatchInfo& info) {
  return manifest.source_size == info.source_size && manifest.source_crc == info.source_crc &&
         manifest.target_size == info.target_size && manifest.target_crc == info.target_crc;
}

/// What was written, read from `source` (`dump`) and the target (`made`), and where the
/// manifest does not describe it; false, with the reason in `result.error`, if it cannot
/// be read.
bool describe_written(GameApplyResult& result, const std::uint8_t* source, std::size_t source_size,
                      const std::vector<ImageFacts>& dump, const std::vector<ImageFacts>& made,
                      bool other_dump) {
  // Needs the manifest and target already in `result`, and for another dump the refusals too,
  // since they filter what is added below.
  const Manifest& manifest = result.manifest.manifest;
  const std::vector<std::uint8_t>& target = result.bps.target;
  result.written = written_changes(source, source_size, dump, target.data(), target.size(), made);
  result.error = result.written.error;
  if (result.error != 0) return false;
  result.mismatches = manifest_mismatches(manifest, result.written, other_dump, dump);
  // For the patch's own source the mismatches stay as they are, and `refusals` and `unsafe` are
  // left empty.
  if (!other_dump) return true;
  // What is refused already is not refused twice: a file, or the files of a disk that
  // would no longer be one, or the rest of a disk whose catalogue would change.
  std::set<std::string> refused;
  std::set<int> lost_disks, changed_catalogues;
  for (const DumpRefusal& refusal : result.refusals) {
    refused.insert(refusal.path);
    if (refusal.kind == Refused::kNoLongerGameDisk) lost_disks.insert(refusal.image);
    // A disk that is lost also counts as having a changed catalogue, so its kRest change is not
    // reported a second time.
    if (refusal.kind == Refused::kNoLongerGameDisk || refusal.kind == Refused::kCatalogueChanges) {
      changed_catalogues.insert(refusal.image);
    }
  }
  const auto said = [&](const ManifestMismatch& m) {
    // A kNotListed mismatch has no manifest file, so its path comes from the written changes; the
    // other kinds are looked up by their manifest index.
    const ManifestFile& file = m.kind == ManifestMismatch::Kind::kNotListed
                                   ? result.written.files[m.written]
                                   : manifest.files[m.file];
    return refused.count(file.path()) != 0 || lost_disks.count(file.image) != 0;
  };
  result.mismatches.erase(std::remove_if(result.mismatches.begin(), result.mismatches.end(), said),
                          result.mismatches.end());
  for (const OtherChange& change :
       unsafe_on_other_dump(manifest, dump, source_size, made, result.written)) {
    if (change.kind == OtherChange::Kind::kRest && changed_catalogues.count(change.image) != 0) {
      continue;
    }
    result.unsafe.push_back(change);
  }
  return true;
}

bool read_both(GameApplyResult& result, const std::uint8_t* source, std::size_t source_size,
               std::vector<ImageFacts>& dump, std::vector<ImageFacts>& made) {
  const std::vector<std::uint8_t>& target = result.bps.target;
  result.error = read_disk_facts(source, source_size, dump);
  // The target is read only if the source could be, so `error` keeps the first failure.
  if (result.error == 0) result.error = read_disk_facts(target.data(), target.size(), made);
  return result.error == 0;
}

/// A file placed anew lies elsewhere than the manifest says, as asked: no mismatch, where
/// its bytes are those the manifest gives.
void excuse_relocated(GameApplyResult& result) {
  // These are indices into manifest.files, the same numbering as `m.file`. Mismatches and written
  // changes must be filled in before this runs.
  std::set<std::size_t> relocated;
  for (const Relocation& relocation : result.landings.relocated) relocated.insert(relocation.file);
  const Manifest& manifest = result.manifest.manifest;
  const auto excused = [&](const ManifestMismatch& m) {
    return m.kind == ManifestMismatch::Kind::kOtherwise && relocated.count(m.file) != 0 &&
           manifest.files[m.file].after.same_file(result.written.files[m.written].after);
  };
  result.mismatches.erase(
      std::remove_if(result.mismatches.begin(), result.mismatches.end(), excused),
      result.mismatches.end());
}

/// What differs of the dump, what is refused of the result, and what was written; false
/// where a read failed.
bool describe_after_carry(GameApplyResult& result, const std::uint8_t* source,
                          std::size_t source_size, const std::vector<ImageFacts>& dump,
                          const std::vector<ImageFacts>& made) {
  const Manifest& manifest = result.manifest.manifest;
  result.differences = dump_differences(manifest, dump, made, result.bps.source_crc);
  result.refusals = dump_refusals(manifest, dump, made);
  // The refusals above must come first: describe_written drops mismatches that they already
  // report.
  if (!describe_written(result, source, source_size, dump, made, true)) return false;
  excuse_relocated(result);
  return true;
}

// Expects `result.bps.target` to hold the patch's actions run on this dump. It sets the outcome
// but leaves the target in place; the caller discards it on failure.
void carry_over(GameApplyResult& result, const std::uint8_t* source, std::size_t source_size,
                const RelocateOptions& relocate) {
  const Manifest& manifest = result.manifest.manifest;
  std::vector<std::uint8_t>& target = result.bps.target;
  std::vector<ImageFacts> dump, made;
  result.error = read_disk_facts(source, source_size, dump);
  if (result.error == 0) {
    // This comes before the target's facts are read, because relocation can place files anew in it
    // and `made` has to describe the final bytes.
    result.error = check_landings(manifest, source, source_size, target, relocate, result.landings);
  }
  if (result.error == 0) result.error = read_disk_facts(target.data(), target.size(), made);
  if (result.error != 0 || !describe_after_carry(result, source, source_size, dump, made)) {
    result.outcome = ApplyOutcome::kReadError;
    return;
  }
  // One entry in any of these lists is enough to refuse. `differences` is not consulted: a dump
  // may differ from the source and still be carried.
  const bool safe = result.refusals.empty() && result.mismatches.empty() && result.unsafe.empty() &&
                    result.landings.ok();
  result.outcome = safe ? ApplyOutcome::kCarried : ApplyOutcome::kRefused;
}

}  // namespace

int make_game_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                    std::size_t target_size, MadePatch& made) {
  // Clears whatever an earlier call left. On an error return `made` may be partly filled, so use
  // it only when 0 comes back.
  made = {};
  std::vector<ImageFacts> before, after;
  if (const int error = read_disk_facts(source, source_size, before)) return error;
  if (const int error = read_disk_facts(target, target_size, after)) return error;
  Manifest& manifest = made.manifest;
  manifest.source_size = source_size;
  manifest.source_crc = bps::crc32(source, source_size);
  manifest.target_size = target_size;
  manifest.target_crc = bps::crc32(target, target_size);
  list_file_changes(before, after, manifest.files, made.unchanged);
  if (const int error = record_landings(source, source_size, target, target_size, manifest)) {
    return error;
  }
  const auto listed = listed_slots(manifest);
  for (const ImageFacts& image : before) {
    ManifestImage entry;
    entry.header = image.header;
    // Kept files are recorded for disks of the game only; the header and rest CRC are recorded for
    // each image.
    if (image.header.is_game_disk()) {
      entry.kept_files_crc = kept_files_crc(image, slots_of(listed, image.header.index));
      entry.has_kept_files = true;
      entry.kept_files = kept_files(image, slots_of(listed, image.header.index));
    }
    entry.rest_crc = image.rest_crc;
    manifest.images.push_back(std::move(entry));
  }
  // The manifest has to be complete by now, landings included, since this text is what goes into
  // the patch.
  const std::string metadata = manifest_text(manifest);
  made.metadata_size = metadata.size();
  if (!bps::create_patch(source, source_size, target, target_size, metadata, made.patch)) {
    return EFBIG;
  }
  return 0;
}

// A manifest that parses but disagrees with the header is replaced whole, so none of its contents
// can be used by mistake. Other reading states pass through unchanged.
ManifestReading read_patch_manifest(const bps::PatchInfo& info) {
  ManifestReading reading = read_manifest(info.metadata);
  if (reading.state == ManifestRead::kRead && !agrees(reading.manifest, info)) {
    reading = {ManifestRead::kUnreadable,
               {},
               kManifestVersion,
               "it describes another source or target than the patch's header"};
  }
  return reading;
}

GameApplyResult apply_game_patch(const std::uint8_t* patch, std::size_t patch_size,
                                 const std::uint8_t* source, std::size_t source_size,
                                 std::uint64_t max_target_size, const RelocateOptions& relocate) {
  GameApplyResult result;
  bps::PatchInfo info;
  result.bps.fault = bps::read_patch_info(patch, patch_size, info);
  if (!result.bps.ok()) return result;
  result.manifest = read_patch_manifest(info);
  std::string().swap(info.metadata);  // the codec's result holds it again
  const bool manifest = result.manifest.state == ManifestRead::kRead;
  bps::ApplyOptions options;
  options.max_target_size = max_target_size;
  // Another source is let through only with a usable manifest and an equal size. Otherwise the
  // codec reports a source fault, which is sorted out below.
  options.any_source = manifest && source_size == info.source_size;
  result.bps = bps::apply_patch(patch, patch_size, source, source_size, options);
  const bool own_source = result.bps.source_size_matches && result.bps.source_crc_matches;
  const bps::FaultKind fault = result.bps.fault.kind;
  const bool source_refused =
      fault == bps::FaultKind::kSourceSize || fault == bps::FaultKind::kSourceChecksum;
  // Source faults go on, because the file may turn out to be the patch's target already.
  if (!result.bps.ok() && !source_refused) return result;  // the patch's fault
  if (own_source) {
    result.outcome = ApplyOutcome::kApplied;
    std::vector<ImageFacts> before, after;
    // Without a manifest nothing is read back, and the outcome stays kApplied.
    if (manifest && !(read_both(result, source, source_size, before, after) &&
                      describe_written(result, source, source_size, before, after, false))) {
      std::vector<std::uint8_t>().swap(result.bps.target);
      result.outcome = ApplyOutcome::kReadError;
    }
    return result;
  }
  // Tested before the source fault, so that a file already patched is recognised even when its
  // size differs. With a 100-byte source and a 120-byte target, a 120-byte file with the target's
  // CRC-32 ends here and not as kOtherSize.
  if (source_size == info.target_size && result.bps.source_crc == info.target_crc) {
    std::vector<std::uint8_t>().swap(result.bps.target);
    result.outcome = ApplyOutcome::kAlreadyTarget;
    return result;
  }
  if (source_refused) {
    // With a manifest, a source of equal size would have been let through, so a refusal here means
    // the size differs.
    result.outcome = manifest ? ApplyOutcome::kOtherSize : ApplyOutcome::kNotTheSource;
    return result;
  }
  carry_over(result, source, source_size, relocate);
  // Swapping with an empty vector releases the memory, which clear() need not do. The refusals and
  // differences stay for the caller to report.
  if (!result.ok()) std::vector<std::uint8_t>().swap(result.bps.target);
  return result;
}

}  // namespace talvenrode
