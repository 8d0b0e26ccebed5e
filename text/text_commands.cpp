/*
 * Finds the text in a disk image's files and plans edits to it. dump_text and plan_text_insert
 * both go through the files with for_each_file, which builds the paths the same way for both, so
 * an entry dumped under a path is found by it again. The dump records a checksum of each run's
 * budget; the plan reads the named files, refuses overlapping entries, and has put_entry check
 * each remaining one and write it into a copy of its file. One refusal leaves the plan without any
 * file or changed entry.
 */
#include "text/text_commands.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"
#include "patch/crc32.h"
#include "text/runs.h"
#include "text/utf8.h"

namespace talvenrode::text {
namespace {

/// A name as typed, to compare with the names of files: whatever its case, as extract
/// takes them.
std::string comparable(std::string name) {
  // A backslash counts as a slash, so "000\file0003" matches "000/FILE0003". The cast to unsigned
  // char is needed because std::toupper is undefined for most negative values.
  for (char& c : name) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

/// Calls `visit(disk, slot, name, path)` for every used slot of every disk of the game in
/// `d88`, with the names extract gives its file. Returns 0, or the reason a read failed.
template <typename Visit>
int for_each_file(d88::D88File& d88, Visit visit) {
  const ImageBounds bounds(d88);
  GameDisk disk;
  for (int i = 0; i < d88.image_count(); ++i) {
    ImageInfo image;
    if (const int error = read_image(d88, i, image)) return error;
    // An image passed over still counts in `i`, so the image number given to output_path for later
    // ones does not shift.
    if (!image.is_game_disk()) continue;
    if (const int error = disk.build(d88, image, bounds)) return error;
    for (const SlotModel& slot : disk.slots()) {
      if (!slot.read.written) continue;
      const std::string name = output_name(disk.disk_number(), slot.slot);
      const std::string path =
          output_path(Layout::kImageDirectories, i, disk.disk_number(), slot.slot);
      if (const int error = visit(disk, slot, name, path)) return error;
    }
  }
  return 0;
}

}  // namespace

DumpResult dump_text(const DumpRequest& request) {
  DumpResult result;
  d88::D88File& d88 = *request.d88;
  std::vector<std::string> wanted;
  for (const std::string& name : request.names) wanted.push_back(comparable(name));
  std::vector<bool> found(wanted.size(), false);
  // One buffer serves file after file; whatever an entry keeps is copied out of it before the next
  // read.
  std::vector<std::uint8_t> bytes(kMaxFileSize);
  result.read_error = for_each_file(
      d88,
      [&](const GameDisk& disk, const SlotModel& slot, const std::string& name,
          const std::string& path) -> int {
        bool chosen = wanted.empty();
        for (std::size_t i = 0; i < wanted.size(); ++i) {
          // The loop goes on after a match, since the same file can be asked for twice, by name
          // and by path, and both must be marked as found.
          if (wanted[i] == comparable(name) || wanted[i] == comparable(path)) {
            chosen = true;
            found[i] = true;
          }
        }
        if (!chosen) return 0;
        if (!disk.read_file(d88, slot, bytes.data())) return d88.error();
        ++result.files;
        const auto size = static_cast<std::size_t>(slot.read.size);
        for (const Run& run : find_runs(*request.codec, bytes.data(), size, request.min)) {
          TextEntry entry;
          entry.path = path;
          entry.offset = static_cast<int>(run.offset);
          entry.budget = static_cast<int>(run.budget());
          const std::uint8_t* at = bytes.data() + run.offset;
          entry.end.assign(at + run.length, at + run.budget());
          // The checksum covers the end mark as well, the same range that put_entry checks again.
          entry.crc32 = bps::crc32(at, static_cast<std::size_t>(run.budget()));
          entry.text = render(*request.codec, at, run.length);
          result.entries.push_back(std::move(entry));
        }
        return 0;
      });
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!found[i]) result.unknown.push_back(request.names[i]);
  }
  return result;
}

namespace {

/// The file of an entry: its bytes as the disk gives them, and as the entries make them.
struct EntryFile {
  // Stays as read, so that checksums and comparisons are made against the disk's bytes even after
  // other entries have been written into `edited`.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> edited;
  bool changed = false;
};

/// Checks `entry` against its file's bytes and writes its text into the edited bytes;
/// false, with `refusal`, when it is refused.
bool put_entry(const TextInsertRequest& request, const TextEntry& entry, EntryFile& file,
               bool& changed, TextRefusal& refusal) {
  const auto offset = static_cast<std::size_t>(entry.offset);
  const auto budget = static_cast<std::size_t>(entry.budget);
  // `offset` is tested first, or the subtraction could wrap round. In a file of 512 bytes an
  // offset of 496 leaves 16, so a budget of 24 is refused.
  if (offset > file.bytes.size() || budget > file.bytes.size() - offset) {
    refusal.kind = TextRefusalKind::kPastFile;
    refusal.file_size = static_cast<int>(file.bytes.size());
    return false;
  }
  const std::uint8_t* was = file.bytes.data() + offset;
  if (bps::crc32(was, static_cast<std::size_t>(budget)) != entry.crc32) {
    refusal.kind = TextRefusalKind::kStale;
    return false;
  }
  const std::size_t text_bytes = budget - entry.end.size();
  // Line breaks are left out of the comparison, so moving them is no change. An unchanged text
  // returns before encoding and leaves its bytes untouched.
  changed = without_breaks(render(*request.codec, was, text_bytes)) != without_breaks(entry.text);
  if (!changed) return true;
  std::vector<std::uint8_t> encoded;
  const EncodeFault fault = encode(*request.codec, entry.text, encoded);
  if (fault.kind != EncodeFault::kNone) {
    refusal.kind = fault.kind == EncodeFault::kEscape ? TextRefusalKind::kBadEscape
                                                      : TextRefusalKind::kCannotEncode;
    place_in_script(entry, fault.at, refusal.line, refusal.column);
    std::size_t at = fault.at;
    refusal.character = next_utf8(entry.text, at);
    return false;
  }
  encoded.insert(encoded.end(), entry.end.begin(), entry.end.end());
  if (encoded.size() > budget) {
    refusal.kind = TextRefusalKind::kTooLong;
    refusal.needed = static_cast<int>(encoded.size());
    return false;
  }
  const int pad = request.pad >= 0     ? request.pad
                  : !entry.end.empty() ? entry.end.back()
                                       : request.codec->space();
  // After the check above this can only lengthen the bytes. The padding follows the end mark: with
  // a budget of 24, 20 bytes of text and a one-byte mark leave 3 to pad.
  encoded.resize(budget, static_cast<std::uint8_t>(pad));
  std::copy(encoded.begin(), encoded.end(),
            file.edited.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

}  // namespace

TextInsertResult plan_text_insert(const TextInsertRequest& request) {
  TextInsertResult result;
  const std::vector<TextEntry>& entries = *request.entries;
  std::map<std::string, EntryFile> files;
  for (const TextEntry& entry : entries) files.emplace(entry.path, EntryFile{});
  // Kept apart from `files`, since an empty file and one that was not found both have no bytes
  // there.
  std::set<std::string> present;
  d88::D88File& d88 = *request.d88;
  result.read_error =
      for_each_file(d88,
                    [&](const GameDisk& disk, const SlotModel& slot, const std::string&,
                        const std::string& path) -> int {
                      const auto it = files.find(path);
                      if (it == files.end()) return 0;
                      it->second.bytes.resize(static_cast<std::size_t>(slot.read.size));
                      if (!disk.read_file(d88, slot, it->second.bytes.data())) return d88.error();
                      it->second.edited = it->second.bytes;
                      present.insert(path);
                      return 0;
                    });
  if (result.read_error != 0) return result;
  // Each file's entries in offset order, to find those that overlap.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so of two entries at the same offset the later in the script is the one refused.
  std::stable_sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b) {
    return entries[a].path != entries[b].path ? entries[a].path < entries[b].path
                                              : entries[a].offset < entries[b].offset;
  });
  std::vector<TextRefusal> refusals;
  std::vector<bool> changed(entries.size(), false);
  std::size_t reaching = 0;  // of the earlier entries of the file, the one that ends last
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const TextEntry& entry = entries[i];
    TextRefusal refusal;
    refusal.entry = i;
    if (present.count(entry.path) == 0) {
      refusal.kind = TextRefusalKind::kNoSuchFile;
      refusals.push_back(refusal);
      continue;
    }
    const bool first_of_file = k == 0 || entries[order[k - 1]].path != entry.path;
    if (first_of_file) {
      reaching = i;
    } else {
      const TextEntry& before = entries[reaching];
      if (before.offset + before.budget > entry.offset) {
        refusal.kind = TextRefusalKind::kOverlaps;
        refusal.other = reaching;
        refusals.push_back(refusal);
        // A refused entry can still reach further and count against the next. With entries at
        // 0..100, 10..20 and 50..60, the second leaves `reaching` at the first, and so the third
        // is found to overlap it.
        if (entry.offset + entry.budget > before.offset + before.budget) reaching = i;
        continue;
      }
      // It starts at or after the furthest end so far, and read_script lets no budget be below 1,
      // so this entry now ends last.
      reaching = i;
    }
    bool is_changed = false;
    // A refusal does not stop the loop, so one pass gathers them for all entries.
    if (!put_entry(request, entry, files[entry.path], is_changed, refusal)) {
      refusals.push_back(refusal);
      continue;
    }
    changed[i] = is_changed;
  }
  // Refusals in the script's order.
  std::stable_sort(refusals.begin(), refusals.end(),
                   [](const TextRefusal& a, const TextRefusal& b) { return a.entry < b.entry; });
  result.refusals = std::move(refusals);
  // Accepted entries have already been written into the copies; returning here drops those along
  // with `files`.
  if (!result.refusals.empty()) return result;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (changed[i]) {
      result.changed.push_back(i);
      files[entries[i].path].changed = true;
    } else {
      ++result.unchanged;
    }
  }
  for (auto& [path, file] : files) {
    if (file.changed) result.files.emplace(path, std::move(file.edited));
  }
  return result;
}

}  // namespace talvenrode::text
