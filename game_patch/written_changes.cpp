/*
 * Finds what differs between the D88 file a patch was applied to and the one it made, then holds
 * the patch's manifest against that. The file changes come from pairing the two sides' disk facts
 * by image index and slot; the rest comes from compare_d88 and a sweep over the bytes that no
 * image holds. The resulting WrittenChanges is what both later checks take: one matches its files
 * with the manifest's, the other picks out the changes that are a risk on another dump. The
 * matching walks two lists in step, so it relies on both being ordered by image, then slot.
 */
#include "game_patch/written_changes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "disk/layout.h"

namespace talvenrode {
namespace {

using Kind = OtherChange::Kind;

SlotSide side_of(const ImageFacts* image, int slot) {
  return image ? image->file(slot) : SlotSide{};
}

/// Every slot used in either image, in order.
std::vector<int> used_slots(const ImageFacts* a, const ImageFacts* b) {
  // Slots used on both sides come in twice; the sort brings such pairs together so that unique can
  // drop them, and gives the slot order that manifest_mismatches needs.
  std::vector<int> slots;
  for (const ImageFacts* image : {a, b}) {
    if (image == nullptr) continue;
    for (const auto& file : image->files) slots.push_back(file.first);
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

using Extent = std::pair<std::uint64_t, std::uint64_t>;  // start, end

/// Whether the bytes that no image of either side holds differ, or are there on one side
/// only.
bool outside_images_differ(const std::uint8_t* a, std::size_t a_size,
                           const std::vector<ImageFacts>& a_facts, const std::uint8_t* b,
                           std::size_t b_size, const std::vector<ImageFacts>& b_facts) {
  std::vector<Extent> extents;
  for (const auto* facts : {&a_facts, &b_facts}) {
    for (const ImageFacts& image : *facts) {
      // A negative offset or size counts as 0: cast to unsigned as it stands, it would become a
      // huge number and the sweep would skip bytes it has to compare.
      const auto start = static_cast<std::uint64_t>(std::max<std::int64_t>(image.header.offset, 0));
      extents.emplace_back(start,
                           start + static_cast<std::uint64_t>(std::max(image.header.size, 0)));
    }
  }
  // The extents of both sides are swept together, so a byte that an image of either side holds is
  // left out. With extents 0-100, 50-80 and 120-200, `at` goes to 100, stays there, and only
  // 100-120 is compared before it moves on to 200.
  std::sort(extents.begin(), extents.end());
  const std::uint64_t end = std::max(a_size, b_size);
  std::uint64_t at = 0;  // the first byte not yet looked at
  const auto gap_differs = [&](std::uint64_t to) {
    to = std::min(to, end);
    if (at >= to) return false;
    // A gap that runs past the end of the shorter file has bytes on one side only, which is a
    // difference. Returning here also keeps memcmp within both buffers.
    if (to > a_size || to > b_size) return true;
    return std::memcmp(a + at, b + at, static_cast<std::size_t>(to - at)) != 0;
  };
  for (const Extent& extent : extents) {
    if (gap_differs(extent.first)) return true;
    // The larger end is kept because an extent may lie inside an earlier one; `at` must not move
    // back into bytes already passed.
    at = std::max(at, extent.second);
  }
  return gap_differs(end);
}

void field_changes(const ImageDifference& image, std::vector<OtherChange>& out) {
  for (const HeaderField field : image.fields) {
    OtherChange change;
    switch (field) {
      case HeaderField::kName:
        change.kind = Kind::kName;
        break;
      case HeaderField::kWriteProtect:
        change.kind = Kind::kWriteProtect;
        break;
      case HeaderField::kMediaType:
        change.kind = Kind::kMediaType;
        break;
      case HeaderField::kSize:
        change.kind = Kind::kSize;
        break;
      case HeaderField::kDisk:
        change.kind = Kind::kDisk;
        break;
    }
    change.image = image.index;
    change.before = image.a;
    change.after = image.b;
    out.push_back(change);
  }
}

/// Whether the listed `file` says what `written` shows of its slot. Its side before is
/// compared only where the patch was applied to its own source.
bool describes(const ManifestFile& file, const ManifestFile& written, bool other_dump) {
  if (!file.after.same_file(written.after)) return false;
  if (!other_dump && !file.before.same_file(written.before)) return false;
  // A listed file without places is one that does not move, so what was written must show the same
  // place on both its sides.
  if (!file.placed) return written.before.same_place(written.after);
  return file.after.same_place(written.after) &&
         (other_dump || file.before.same_place(written.before));
}

}  // namespace

// An index past the end gives null too, so callers can count up to the longer of two lists.
const ImageFacts* game_disk_facts(const std::vector<ImageFacts>& images, std::size_t index) {
  return index < images.size() && images[index].header.is_game_disk() ? &images[index] : nullptr;
}

// Adds to `files` and `unchanged` without clearing them. An image that is null on one side has all
// its slots unused there, so its files come out as added or removed.
void list_file_changes(const std::vector<ImageFacts>& before, const std::vector<ImageFacts>& after,
                       std::vector<ManifestFile>& files, int& unchanged) {
  const std::size_t images = std::max(before.size(), after.size());
  for (std::size_t i = 0; i < images; ++i) {
    const ImageFacts* a = game_disk_facts(before, i);
    const ImageFacts* b = game_disk_facts(after, i);
    for (const int slot : used_slots(a, b)) {
      ManifestFile file;
      file.image = static_cast<int>(i);
      file.slot = slot;
      file.before = side_of(a, slot);
      file.after = side_of(b, slot);
      if (file.before.same_file(file.after) && file.before.same_place(file.after)) {
        ++unchanged;
        continue;
      }
      // `a` may be null where the file is unused before, so it is read only where `before` is
      // used.
      const int disk_number = file.before.used ? a->header.disk_number : b->header.disk_number;
      file.name = output_name(disk_number, slot);
      files.push_back(std::move(file));
    }
  }
}

WrittenChanges written_changes(const std::uint8_t* before, std::size_t before_size,
                               const std::vector<ImageFacts>& before_facts,
                               const std::uint8_t* after, std::size_t after_size,
                               const std::vector<ImageFacts>& after_facts) {
  WrittenChanges changes;
  list_file_changes(before_facts, after_facts, changes.files, changes.unchanged);
  const D88Difference difference = compare_d88(before, before_size, after, after_size);
  // On an error the files are already listed but `others` is still empty, so `error` has to be
  // looked at before the result is taken as complete.
  if (difference.error != 0) {
    changes.error = difference.error;
    return changes;
  }
  for (const ImageDifference& image : difference.images) {
    OtherChange change;
    change.image = image.index;
    change.before = image.a;
    change.after = image.b;
    if (!image.a.present || !image.b.present) {
      change.kind = image.a.present ? Kind::kImageRemoved : Kind::kImageAdded;
      changes.others.push_back(change);
      continue;
    }
    field_changes(image, changes.others);
    // However many sectors, bytes or records differ, the image gets one kRest, placed after its
    // header fields to keep the order of Kind.
    if (!image.sectors.empty() || !image.bytes.empty() || !image.records.empty() ||
        image.cut_off_track >= 0) {
      change.kind = Kind::kRest;
      changes.others.push_back(change);
    }
  }
  if (difference.stored_differently() ||
      outside_images_differ(before, before_size, before_facts, after, after_size, after_facts)) {
    // A default OtherChange is already of kind kOutsideImages.
    changes.others.push_back(OtherChange{});
  }
  return changes;
}

std::vector<ManifestMismatch> manifest_mismatches(const Manifest& manifest,
                                                  const WrittenChanges& written, bool other_dump,
                                                  const std::vector<ImageFacts>& dump) {
  using MismatchKind = ManifestMismatch::Kind;
  std::vector<ManifestMismatch> out;
  const auto key = [](const ManifestFile& file) { return std::make_pair(file.image, file.slot); };
  std::size_t f = 0, w = 0;
  const std::vector<ManifestFile>& listed = manifest.files;
  // A merge of two ordered lists by (image, slot). With 26 and 27 listed and 27 and 30 written on
  // image 0, 26 is kNotMade, 27 is compared on both sides, and 30 is kNotListed.
  while (f < listed.size() || w < written.files.size()) {
    const bool take_listed =
        w == written.files.size() || (f < listed.size() && key(listed[f]) <= key(written.files[w]));
    const bool take_written =
        f == listed.size() || (w < written.files.size() && key(written.files[w]) <= key(listed[f]));
    if (take_listed && take_written) {
      if (!describes(listed[f], written.files[w], other_dump)) {
        out.push_back({MismatchKind::kOtherwise, f, w});
      }
      ++f, ++w;
    } else if (take_written) {
      out.push_back({MismatchKind::kNotListed, 0, w++});
    } else {
      // A dump that holds the file as the patch makes it already keeps it so.
      const ManifestFile& file = listed[f];
      const SlotSide held =
          side_of(game_disk_facts(dump, static_cast<std::size_t>(file.image)), file.slot);
      // An entry whose before and after are the same lists no change at all, so it does not count
      // as made already, even where the dump holds that file.
      const bool made_already = held.same_file(file.after) &&
                                (!file.placed || held.same_place(file.after)) &&
                                !(file.before.same_file(file.after) &&
                                  (!file.placed || file.before.same_place(file.after)));
      if (!other_dump || !made_already) out.push_back({MismatchKind::kNotMade, f, 0});
      ++f;
    }
  }
  return out;
}

std::vector<OtherChange> unsafe_on_other_dump(const Manifest& manifest,
                                              const std::vector<ImageFacts>& dump,
                                              std::size_t dump_size,
                                              const std::vector<ImageFacts>& made,
                                              const WrittenChanges& written) {
  std::vector<OtherChange> out;
  for (const OtherChange& change : written.others) {
    const auto i = static_cast<std::size_t>(change.image);
    switch (change.kind) {
      case Kind::kRest:
        // Equal CRC-32s mean the dump holds the source's bytes outside the files, so the patch
        // changes there what it was made to change. An image lacking in the manifest or the dump
        // cannot be compared, and its change is reported.
        if (i < manifest.images.size() && i < dump.size() &&
            dump[i].rest_crc == manifest.images[i].rest_crc) {
          break;
        }
        out.push_back(change);
        break;
      case Kind::kImageAdded:
        // One that starts where the dump ends takes none of its bytes.
        if (i < made.size() && made[i].header.offset >= 0 &&
            static_cast<std::uint64_t>(made[i].header.offset) >= dump_size) {
          break;
        }
        out.push_back(change);
        break;
      case Kind::kImageRemoved:
      case Kind::kOutsideImages:
        out.push_back(change);
        break;
      // Header fields and kDisk are passed over here.
      default:
        break;
    }
  }
  return out;
}

}  // namespace talvenrode
