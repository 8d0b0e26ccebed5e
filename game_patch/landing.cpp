#include "game_patch/landing.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "d88/d88_file.h"
#include "disk/disk_map.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"
#include "insert/edited_files.h"
#include "patch/crc32.h"

namespace talvenrode {
namespace {

using Kind = LandedOn::Kind;

/// Whose bytes a tile of a dump's map holds, kept small, as there is one for every tile
/// of every disk. Ranked by what matters most to name: a file first, free bytes last.
struct Mark {
  std::int64_t offset;
  std::uint16_t length;
  std::uint8_t rank;  // a Kind, or kFreeRank
  std::uint8_t image;
  std::uint16_t slot;
  std::uint8_t track, sector, status, deleted;
};
constexpr std::uint8_t kFreeRank = static_cast<std::uint8_t>(Kind::kNoDiskData) + 1;

/// A D88 file held in memory, and the models of its disks of the game, one at a time.
class Modelled {
 public:
  int open(const std::uint8_t* bytes, std::size_t size) {
    bytes_ = bytes;
    size_ = size;
    if (!d88_.open_memory(bytes, size)) return d88_.error() != 0 ? d88_.error() : EIO;
    bounds_ = ImageBounds(d88_);
    return 0;
  }
  int images() const { return d88_.image_count(); }
  /// Models image `index` into `disk`, where it is a disk of the game: `game` says so.
  int model(int index, GameDisk& disk, bool& game) {
    ImageInfo info;
    if (const int error = read_image(d88_, index, info)) return error;
    game = info.is_game_disk();
    return game ? disk.build(d88_, info, bounds_) : 0;
  }
  d88::D88File& d88() { return d88_; }
  const std::uint8_t* bytes() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  d88::D88File d88_;
  ImageBounds bounds_;
};

/// Who reads each byte of a dump's disks of the game, as their maps say.
class Owners {
 public:
  int build(Modelled& dump) {
    std::vector<CatalogueBytes> catalogues;
    if (const int error = find_catalogues(dump.d88(), catalogues)) return error;
    GameDisk disk;
    for (int i = 0; i < dump.images(); ++i) {
      bool game = false;
      if (const int error = dump.model(i, disk, game)) return error;
      disk_numbers_.push_back(game ? disk.disk_number() : 0);
      if (!game) continue;
      const DiskMap map(disk, dump.d88(), catalogues);
      if (map.error() != 0) return map.error();
      for (const Tile& tile : map.tiles()) add(disk, tile);
    }
    std::sort(marks_.begin(), marks_.end(),
              [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
    return 0;
  }

  /// Calls `found` with every mark that covers a byte of [offset, offset + length).
  template <typename Found>
  void each_on(std::int64_t offset, std::int64_t length, Found found) const {
    // No tile is longer than a sector.
    auto it = std::lower_bound(marks_.begin(), marks_.end(), offset - kSectorSize,
                               [](const Mark& m, std::int64_t at) { return m.offset < at; });
    for (; it != marks_.end() && it->offset < offset + length; ++it) {
      if (it->offset + it->length > offset) found(*it);
    }
  }
  int disk_number(int image) const { return disk_numbers_[static_cast<std::size_t>(image)]; }

 private:
  void add(const GameDisk& disk, const Tile& tile) {
    if (tile.owner == Owner::kMissing) return;
    const DataSector& sector = disk.sector(tile.track, tile.sector);
    Mark mark{sector.data_offset() + tile.offset,
              static_cast<std::uint16_t>(tile.length),
              kFreeRank,
              static_cast<std::uint8_t>(disk.index()),
              0,
              static_cast<std::uint8_t>(tile.track),
              static_cast<std::uint8_t>(tile.sector),
              sector.status(),
              sector.deleted()};
    mark.rank = rank_of(tile, sector, mark.slot);
    marks_.push_back(mark);
  }

  /// What the bytes of `tile` in `sector` are: the Kind of a refusal that names them, or
  /// kFreeRank; of a file's, its slot into `slot`.
  static std::uint8_t rank_of(const Tile& tile, const DataSector& sector, std::uint16_t& slot) {
    Kind kind = Kind::kData;
    if (tile.owner == Owner::kFile || tile.owner == Owner::kOverlap) {
      // An overlap has two owners or more, of which the catalogue is one at most.
      kind = Kind::kFile;
      slot = static_cast<std::uint16_t>(tile.slots.empty() ? 0 : tile.slots.front());
    } else if (tile.owner == Owner::kCatalogue) {
      kind = Kind::kCatalogue;
    } else if (!sector.clean()) {
      kind = Kind::kDamagedSector;
    } else if (!sector.inside_image()) {
      kind = Kind::kOutsideImage;
    } else if (tile.owner == Owner::kFree) {
      return kFreeRank;
    }
    return static_cast<std::uint8_t>(kind);
  }

  std::vector<Mark> marks_;
  std::vector<int> disk_numbers_;  // by image; 0 where it is not a disk of the game
};

/// Bytes of the D88 file.
struct Span {
  std::int64_t offset;
  std::int64_t length;
  Position position;  // of its first byte, in the file's disk
};

/// The bytes of `now`, a file of `result`, that lie outside the room of `was`, the file of
/// the same slot where the patch was applied (null where there is none), in the file's
/// order.
std::vector<Span> landing_of(const GameDisk& result, const SlotModel& now, const GameDisk* before,
                             const SlotModel* was) {
  std::vector<Piece> own;
  if (was != nullptr) own = before->pieces_of(was->begin(), was->begin() + was->room);
  std::sort(own.begin(), own.end(),
            [](const Piece& a, const Piece& b) { return a.file_offset < b.file_offset; });
  std::vector<Span> out;
  for (const Piece& piece : result.pieces(now)) {
    std::int64_t at = piece.file_offset;
    const std::int64_t end = piece.file_offset + piece.length;
    for (const Piece& mine : own) {
      const std::int64_t mine_end = mine.file_offset + mine.length;
      if (mine_end <= at || mine.file_offset >= end) continue;
      if (mine.file_offset > at) {
        out.push_back({at, mine.file_offset - at, piece.position + (at - piece.file_offset)});
      }
      at = std::max(at, mine_end);
    }
    if (at < end) out.push_back({at, end - at, piece.position + (at - piece.file_offset)});
  }
  return out;
}

/// [begin, end) of `span` that a file of `size` bytes holds.
std::pair<std::int64_t, std::int64_t> held_part(const Span& span, std::size_t size) {
  const auto end = static_cast<std::int64_t>(size);
  return {std::min(span.offset, end), std::min(span.offset + span.length, end)};
}

/// The CRC-32 of the bytes of `spans` that the `size` bytes at `bytes` hold, and how many
/// they are: a patch may make a larger file than its source, whose new bytes no dump has.
std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t size, const std::vector<Span>& spans,
                     std::uint64_t& total) {
  std::uint32_t crc = 0;
  total = 0;
  for (const Span& span : spans) {
    const auto [begin, end] = held_part(span, size);
    crc = bps::crc32(bytes + begin, static_cast<std::size_t>(end - begin), crc);
    total += static_cast<std::uint64_t>(end - begin);
  }
  return crc;
}

bool same_owner(const Mark& a, const Mark& b) {
  if (a.rank != b.rank) return false;
  switch (static_cast<Kind>(a.rank)) {
    case Kind::kFile:
      return a.image == b.image && a.slot == b.slot;
    case Kind::kCatalogue:
      return a.image == b.image;
    case Kind::kDamagedSector:
    case Kind::kOutsideImage:
      return a.image == b.image && a.track == b.track && a.sector == b.sector;
    default:
      return true;
  }
}

/// What the bytes of `spans` are in the dump whose owners are `owners`: the refusal's
/// figures, of which `bytes` is 0 where every one of them may be landed on.
LandingRefusal judge(const std::vector<Span>& spans, const Owners& owners) {
  LandingRefusal verdict;
  Mark named{};
  named.rank = kFreeRank;
  std::uint64_t bad = 0;
  const auto segment = [&](const Span& span, std::int64_t from, std::int64_t to) {
    Mark worst{};
    worst.rank = static_cast<std::uint8_t>(Kind::kNoDiskData);
    bool any = false;
    owners.each_on(from, to - from, [&](const Mark& mark) {
      if (!any || mark.rank < worst.rank) worst = mark;
      any = true;
    });
    if (worst.rank == kFreeRank) return;
    const auto length = static_cast<std::uint64_t>(to - from);
    bad += length;
    if (worst.rank < named.rank) {
      named = worst;
      verdict.bytes = 0;
      const Position at = span.position + (from - span.offset);
      verdict.track = track_of(at);
      verdict.offset = static_cast<int>(at % kTrackDataSize);
    }
    if (same_owner(worst, named)) verdict.bytes += length;
  };
  for (const Span& span : spans) {
    // Cut where any mark begins or ends, so that each piece has the same marks throughout.
    std::vector<std::int64_t> cuts = {span.offset, span.offset + span.length};
    owners.each_on(span.offset, span.length, [&](const Mark& mark) {
      cuts.push_back(std::clamp(mark.offset, span.offset, span.offset + span.length));
      cuts.push_back(std::clamp(mark.offset + mark.length, span.offset, span.offset + span.length));
    });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) segment(span, cuts[i], cuts[i + 1]);
  }
  if (bad == 0) return verdict;
  verdict.more = bad - verdict.bytes;
  LandedOn& on = verdict.on;
  on.kind = static_cast<Kind>(named.rank);
  on.image = named.image;
  on.slot = named.slot;
  on.track = named.track;
  on.sector = named.sector;
  on.status = named.status;
  on.deleted = named.deleted;
  if (on.kind == Kind::kFile) {
    on.path =
        output_path(Layout::kImageDirectories, on.image, owners.disk_number(on.image), on.slot);
  }
  return verdict;
}

/// The file offsets of the `kEntrySize` bytes of `slot`'s entry, as `disk` has its
/// catalogue; false where any of them is not on the disk.
bool entry_bytes(const GameDisk& disk, int slot, std::int64_t (&offsets)[kEntrySize]) {
  for (int i = 0; i < kEntrySize; ++i) {
    int at = entry_offset(slot) + i;
    offsets[i] = -1;
    for (const Piece& piece : disk.catalogue_pieces()) {
      if (at < piece.length) {
        offsets[i] = piece.file_offset + at;
        break;
      }
      at -= piece.length;
    }
    if (offsets[i] < 0) return false;
  }
  return true;
}

/// A file that may not land, and what relocating it needs.
struct Refused {
  LandingRefusal refusal;
  std::vector<Span> extent;  // where the result has the file
  int image = 0, slot = 0, disk_number = 0;
  int track = 0, offset = 0;  // where the patch puts it
  bool added = false;         // the dump has no file in its slot
  std::int64_t result_entry[kEntrySize] = {};
  std::int64_t dump_entry[kEntrySize] = {};
  std::vector<std::uint8_t> bytes;  // the file as the result holds it
};

/// The walk both checks share: each listed file where `after` has it, against its slot in
/// `before`, the D88 file the patch was applied to, whose owners of each byte are built at
/// first need. `found` gets the verdict of each file whose bytes beyond its own room are
/// not all free in `before`, those bytes, and the models of its image.
template <typename Found>
int walk_landings(const Manifest& manifest, Modelled& before, Modelled& after, Found found) {
  std::unique_ptr<Owners> owners;
  GameDisk was, now;
  int modelled = -1;
  bool was_game = false, now_game = false;
  for (std::size_t f = 0; f < manifest.files.size(); ++f) {
    const ManifestFile& file = manifest.files[f];
    if (!file.after.used || file.image >= after.images()) continue;
    if (file.image != modelled) {
      modelled = file.image;
      if (const int error = after.model(file.image, now, now_game)) return error;
      was_game = false;
      if (file.image < before.images()) {
        if (const int error = before.model(file.image, was, was_game)) return error;
      }
    }
    const SlotModel* slot = now_game ? now.slot(file.slot) : nullptr;
    if (slot == nullptr) continue;  // the read-back refuses it
    const GameDisk* old_disk = was_game ? &was : nullptr;
    const SlotModel* old_slot = was_game ? was.slot(file.slot) : nullptr;
    const std::vector<Span> landing = landing_of(now, *slot, old_disk, old_slot);
    if (landing.empty()) continue;
    if (!owners) {
      owners = std::make_unique<Owners>();
      if (const int error = owners->build(before)) return error;
    }
    LandingRefusal verdict = judge(landing, *owners);
    if (verdict.bytes == 0) continue;
    verdict.file = f;
    if (const int error = found(verdict, landing, now, *slot, old_disk)) return error;
  }
  return 0;
}

int find_refusals(const Manifest& manifest, Modelled& dump, Modelled& result,
                  std::vector<Refused>& refused) {
  refused.clear();
  return walk_landings(
      manifest, dump, result,
      [&](LandingRefusal& verdict, const std::vector<Span>& landing, const GameDisk& now,
          const SlotModel& slot, const GameDisk* dump_disk) {
        const ManifestFile& file = manifest.files[verdict.file];
        std::uint64_t total = 0;
        const std::uint32_t crc = crc_of(dump.bytes(), dump.size(), landing, total);
        if (file.lands_on.recorded && file.lands_on.size == total && file.lands_on.crc32 == crc) {
          return 0;  // as the patch's source holds them
        }
        verdict.source_free = !file.lands_on.recorded;
        Refused r;
        for (const Piece& piece : now.pieces(slot)) {
          r.extent.push_back({piece.file_offset, piece.length, piece.position});
        }
        r.image = file.image;
        r.track = slot.entry.start_track;
        r.offset = slot.entry.start_offset;
        r.slot = file.slot;
        r.disk_number = now.disk_number();
        r.added = dump_disk == nullptr || dump_disk->slot(file.slot) == nullptr;
        verdict.relocatable = dump_disk != nullptr && entry_bytes(now, file.slot, r.result_entry) &&
                              entry_bytes(*dump_disk, file.slot, r.dump_entry);
        if (verdict.relocatable) {
          r.bytes.resize(static_cast<std::size_t>(slot.entry.size));
          if (!now.read_file(result.d88(), slot, r.bytes.data())) {
            return result.d88().error() != 0 ? result.d88().error() : EIO;
          }
        }
        r.refusal = verdict;
        refused.push_back(std::move(r));
        return 0;
      });
}

/// Puts the refused files back as the dump has them, in a copy of `result`, and then
/// places them anew as insert --relocate (and --add) would; the copy is the result where
/// that may be done, as `placed` says.
int relocate(const std::uint8_t* dump, std::size_t dump_size, std::vector<Refused>& refused,
             std::vector<std::uint8_t>& kept, const RelocateOptions& options,
             LandingCheck& landings, bool& placed) {
  placed = false;
  std::vector<std::uint8_t> result = kept;
  MemoryEdits edits;
  InsertOptions insert;
  insert.relocate = true;
  insert.reserved = options.reserved;
  for (const Refused& r : refused) {
    for (const Span& span : r.extent) {
      const auto [begin, end] = held_part(span, dump_size);
      std::copy(dump + begin, dump + end, result.begin() + begin);
    }
    for (int i = 0; i < kEntrySize; ++i) {
      result[static_cast<std::size_t>(r.result_entry[i])] = dump[r.dump_entry[i]];
    }
    edits.files[output_path(Layout::kImageDirectories, r.image, r.disk_number, r.slot)] = r.bytes;
    insert.add = insert.add || r.added;
  }
  d88::D88File d88;
  if (!d88.open_memory(result.data(), result.size())) return d88.error() != 0 ? d88.error() : EIO;
  const InsertPlan plan = plan_insert(d88, result, edits, insert);
  if (plan.input_error != 0) return plan.input_error;
  if (!plan.ok()) {  // the files stay refused, with insert's reasons
    landings.placement = plan.refusals;
    return 0;
  }
  for (const Refused& r : refused) {
    for (FileChange change : plan.changes) {
      if (change.image != r.image || change.slot != r.slot) continue;
      change.could_grow = false;  // apply has no --grow
      landings.relocated.push_back({r.refusal.file, change, r.track, r.offset});
    }
  }
  kept = std::move(result);
  placed = true;
  return 0;
}

}  // namespace

int record_landings(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* target,
                    std::size_t target_size, Manifest& manifest) {
  Modelled before, after;
  if (const int error = before.open(source, source_size)) return error;
  if (const int error = after.open(target, target_size)) return error;
  return walk_landings(manifest, before, after,
                       [&](const LandingRefusal& verdict, const std::vector<Span>& landing,
                           const GameDisk&, const SlotModel&, const GameDisk*) {
                         ManifestFile::LandsOn& lands_on = manifest.files[verdict.file].lands_on;
                         lands_on.recorded = true;
                         lands_on.crc32 = crc_of(source, source_size, landing, lands_on.size);
                         return 0;
                       });
}

int check_landings(const Manifest& manifest, const std::uint8_t* dump, std::size_t dump_size,
                   std::vector<std::uint8_t>& result, const RelocateOptions& options,
                   LandingCheck& landings) {
  landings = {};
  std::vector<Refused> refused;
  {
    Modelled before, after;
    if (const int error = before.open(dump, dump_size)) return error;
    if (const int error = after.open(result.data(), result.size())) return error;
    if (const int error = find_refusals(manifest, before, after, refused)) return error;
  }
  const bool relocatable = std::all_of(refused.begin(), refused.end(),
                                       [](const Refused& r) { return r.refusal.relocatable; });
  if (!refused.empty() && options.relocate && relocatable) {
    bool placed = false;
    if (const int error = relocate(dump, dump_size, refused, result, options, landings, placed)) {
      return error;
    }
    if (placed) {
      // Insert placed them in units free in what the patch made, which the dump may not
      // have free where the patch itself wrote what looks free: they land as any other.
      Modelled before, after;
      if (const int error = before.open(dump, dump_size)) return error;
      if (const int error = after.open(result.data(), result.size())) return error;
      if (const int error = find_refusals(manifest, before, after, refused)) return error;
    }
  }
  for (const Refused& r : refused) landings.refusals.push_back(r.refusal);
  return 0;
}

}  // namespace talvenrode
