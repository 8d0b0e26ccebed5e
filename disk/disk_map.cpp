/*
 * Gives the bytes of a disk's data sectors an owner and joins equal neighbours into tiles. The
 * DiskMap constructor gathers the catalogue ranges, sorts them by file offset, which the search in
 * map_sector relies on, and then maps sector by sector in reading order. map_sector collects the
 * claims on a sector, cuts it at their edges, decides an owner for each piece and passes it to
 * add. free_units(map) later reduces the finished tiles to one flag per unit.
 */
#include "disk/disk_map.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "d88/d88_file.h"

namespace talvenrode {

const char* owner_name(Owner owner) {
  switch (owner) {
    case Owner::kFile:
      return "file";
    case Owner::kCatalogue:
      return "catalogue";
    case Owner::kOverlap:
      return "overlap";
    case Owner::kMissing:
      return "missing";
    case Owner::kFree:
      return "free";
    case Owner::kData:
      return "data";
  }
  return "";
}

bool is_filler(std::uint8_t byte) { return byte == 0x00 || byte == 0xE5 || byte == 0xFF; }

// Walks the images by selecting each in turn and does not restore the earlier selection, so the
// last image visited stays current. On an error, ranges already appended remain in the list.
int find_catalogues(d88::D88File& d88, std::vector<CatalogueBytes>& catalogues) {
  Catalogue catalogue;
  for (int i = 0; i < d88.image_count(); ++i) {
    d88.select_image(i);
    const bool game_disk = read_catalogue(d88, catalogue) == DiskCheck::kGameDisk;
    for (int r = kFirstDataSector; r <= kLastDataSector && game_disk; ++r) {
      // As GameDisk finds them.
      const d88::SectorLocation sector =
          d88.locate_sector(kCatalogueTrack, data_sector(kCatalogueTrack, r));
      catalogues.push_back({i, sector.data_offset, std::min(sector.present, kSectorSize)});
    }
    if (d88.error() != 0) return d88.error();
  }
  return 0;
}

void add_catalogue(const GameDisk& disk, std::vector<CatalogueBytes>& catalogues) {
  for (const Piece& piece : disk.catalogue_pieces()) {
    catalogues.push_back({disk.index(), piece.file_offset, piece.length});
  }
}

DiskMap::DiskMap(const GameDisk& disk, d88::D88File& d88,
                 const std::vector<CatalogueBytes>& catalogues) {
  add_catalogue(disk, catalogues_);
  for (const CatalogueBytes& bytes : catalogues) {
    // The disk's own ranges were added just above from its model, so listed copies of them are
    // skipped. Empty ranges could claim nothing.
    if (bytes.image != disk.index() && bytes.length > 0) catalogues_.push_back(bytes);
  }
  std::sort(catalogues_.begin(), catalogues_.end(),
            [](const CatalogueBytes& a, const CatalogueBytes& b) {
              return std::tie(a.file_offset, a.image) < std::tie(b.file_offset, b.image);
            });
  last_track_ = kCatalogueTrack;
  for (const SlotModel& slot : disk.slots()) {
    // The last byte counts, not the end: a file that fills its last track exactly does not draw in
    // the next one. The upper bound matters because an entry's extent can run past the last track
    // index.
    last_track_ = std::max(last_track_, std::min(track_of(slot.end() - 1), kTrackCount - 1));
  }
  for (int t = 0; t <= last_track_ && error_ == 0; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) map_sector(disk, d88, t, r);
  }
}

namespace {

/// A claim on part of a sector's bytes: [begin, end) into its data, and whose.
struct Claim {
  int begin, end;
  int slot;  // -1: a catalogue, that of image `image`
  int image;
};

/// Whether the uncovered bytes of each unit of a sector are all one filler.
std::array<bool, kUnitsPerSector> free_units(const std::uint8_t* bytes, int readable,
                                             const std::vector<bool>& covered) {
  // A byte of -1 stands for no uncovered byte seen yet. With 100 bytes of a unit covered and the
  // other 156 all 0xE5, the unit counts as free; a single 0x00 among those makes it data. A unit
  // with no uncovered readable byte also comes out true, which does no harm, since map_sector
  // consults the flag only for tiles that have data and no owner.
  std::array<bool, kUnitsPerSector> free{};
  for (int u = 0; u < kUnitsPerSector; ++u) {
    int filler = -1;
    bool uniform = true;
    for (int i = u * kUnit; i < std::min((u + 1) * kUnit, readable) && uniform; ++i) {
      if (covered[static_cast<std::size_t>(i)]) continue;
      if (filler < 0) filler = bytes[i];
      uniform = bytes[i] == filler && is_filler(bytes[i]);
    }
    free[static_cast<std::size_t>(u)] = uniform;
  }
  return free;
}

}  // namespace

void DiskMap::map_sector(const GameDisk& disk, d88::D88File& d88, int track, int r) {
  const DataSector& sector = disk.sector(track, r);
  const Position start = position_of(track, (r - kFirstDataSector) * kSectorSize);
  const int readable = sector.readable();

  std::vector<Claim> claims;
  // A catalogue by the bytes it is read from, as records may lie in others' data; no
  // catalogue sector is longer than a sector.
  const std::int64_t data = sector.data_offset();
  // Starting one sector's length before the data is early enough to catch a range that begins
  // earlier and reaches in. With data at file offset 5000, a range of 1024 bytes at 4500 claims
  // bytes 0 to 524 of this sector.
  auto catalogue = std::lower_bound(
      catalogues_.begin(), catalogues_.end(), data - kSectorSize,
      [](const CatalogueBytes& bytes, std::int64_t at) { return bytes.file_offset < at; });
  for (; readable > 0 && catalogue != catalogues_.end() && catalogue->file_offset < data + readable;
       ++catalogue) {
    const std::int64_t from = std::max(catalogue->file_offset, data);
    const std::int64_t to = std::min(catalogue->file_offset + catalogue->length, data + readable);
    if (from < to) {
      claims.push_back(
          {static_cast<int>(from - data), static_cast<int>(to - data), -1, catalogue->image});
    }
  }
  // Files claim by Position on the disk, unlike catalogues, which claim by file offset. A file at
  // offset 1280 of a track with 1000 bytes claims [256, 1024) of sector 2 and [0, 232) of sector
  // 3. Slots are visited in ascending order, which gives Tile::slots its order.
  for (const SlotModel& slot : disk.slots()) {
    if (slot.end() <= start || slot.begin() >= start + kSectorSize) continue;
    claims.push_back({static_cast<int>(std::max(slot.begin(), start) - start),
                      static_cast<int>(std::min(slot.end(), start + kSectorSize) - start),
                      slot.slot, -1});
  }
  // Tiles break where a claim begins or ends, where the data ends, and between units.
  std::vector<int> cuts = {0, readable, kSectorSize};
  for (int u = 1; u < kUnitsPerSector; ++u) cuts.push_back(u * kUnit);
  std::vector<bool> covered(kSectorSize, false);
  for (const Claim& claim : claims) {
    cuts.push_back(claim.begin);
    cuts.push_back(claim.end);
    std::fill(covered.begin() + claim.begin, covered.begin() + claim.end, true);
  }
  std::sort(cuts.begin(), cuts.end());
  // Claims often share edges with units or each other; a repeated cut would produce a tile of
  // length 0.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  std::array<std::uint8_t, kSectorSize> bytes{};
  if (readable > 0 &&
      d88.read_bytes(sector.data_offset(), bytes.data(), static_cast<std::size_t>(readable)) <
          static_cast<std::size_t>(readable)) {
    error_ = d88.error();
  }
  const std::array<bool, kUnitsPerSector> free = free_units(bytes.data(), readable, covered);

  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    Tile tile;
    tile.track = track;
    tile.sector = r;
    tile.offset = cuts[i];
    tile.length = cuts[i + 1] - cuts[i];
    // Missing data outranks claims, so a file's bytes beyond the readable part are kMissing and
    // name no slot. As `readable` is itself a cut, no tile straddles it.
    if (tile.offset >= readable) {
      tile.owner = Owner::kMissing;
      add(tile);
      continue;
    }
    for (const Claim& claim : claims) {
      // Claim edges are cuts too, so a claim either contains a tile whole or does not touch it.
      if (claim.begin > tile.offset || claim.end < tile.offset + tile.length) continue;
      if (claim.slot < 0) {
        tile.catalogue = true;
        const int own = disk.index();
        // The result does not depend on the order of claims: the disk's own image wins, otherwise
        // the lowest index. For disk 2, claims by images 5, 1 and 2 in turn leave 5, then 1, then
        // 2, and a later claim by image 0 changes nothing.
        if (tile.catalogue_of < 0 || claim.image == own ||
            (tile.catalogue_of != own && claim.image < tile.catalogue_of)) {
          tile.catalogue_of = claim.image;
        }
      } else {
        tile.slots.push_back(claim.slot);
      }
    }
    // However many catalogues are read from the bytes, they count as one owner; only a file beside
    // them, or a second file, makes an overlap.
    const std::size_t owners = tile.slots.size() + (tile.catalogue ? 1 : 0);
    if (owners == 0) {
      tile.owner =
          free[static_cast<std::size_t>(tile.offset / kUnit)] ? Owner::kFree : Owner::kData;
    } else if (owners == 1) {
      tile.owner = tile.catalogue ? Owner::kCatalogue : Owner::kFile;
      // The flag has meaning for overlaps only; catalogue_of still names the image.
      tile.catalogue = false;
    } else {
      tile.owner = Owner::kOverlap;
    }
    add(tile);
  }
}

std::vector<bool> free_units(const DiskMap& map) {
  constexpr int kUnitsPerTrack = kTrackDataSize / kUnit;
  // Tiles break between units, so a tile lies in one unit or covers several whole.
  std::vector<int> free_bytes(static_cast<std::size_t>(map.last_track() + 1) * kUnitsPerTrack, 0);
  for (const Tile& tile : map.tiles()) {
    if (tile.owner != Owner::kFree) continue;
    // add may have joined several units into one tile, so its length is shared out again. A free
    // tile at offset 232 of a sector, 792 bytes long, gives 24 bytes to the first unit and 256 to
    // each of the other three; the first is then not free whole.
    for (Position at = tile.position(); at < tile.position() + tile.length;) {
      const Position unit_end = (at / kUnit + 1) * kUnit;
      const Position to = std::min(unit_end, tile.position() + tile.length);
      free_bytes[static_cast<std::size_t>(at / kUnit)] += static_cast<int>(to - at);
      at = to;
    }
  }
  std::vector<bool> units(free_bytes.size());
  for (std::size_t u = 0; u < units.size(); ++u) units[u] = free_bytes[u] == kUnit;
  return units;
}

// Extends the last tile when the new one continues it in the same sector with identical ownership.
// This relies on tiles arriving in order, and comparing catalogue_of keeps bytes of different
// images' catalogues apart.
void DiskMap::add(const Tile& tile) {
  if (!tiles_.empty()) {
    Tile& last = tiles_.back();
    if (last.track == tile.track && last.sector == tile.sector &&
        last.offset + last.length == tile.offset && last.owner == tile.owner &&
        last.slots == tile.slots && last.catalogue == tile.catalogue &&
        last.catalogue_of == tile.catalogue_of) {
      last.length += tile.length;
      return;
    }
  }
  tiles_.push_back(tile);
}

}  // namespace talvenrode
