/*
 * Compares two D88 files held in memory, image by image, and lists what differs. For two game
 * disks it compares the files, then the data sectors, then the records left over; for other pairs
 * only the headers and records. The order matters, since each step leaves out what an earlier one
 * has named or covered. One Budget per pair limits the sector and record steps, and running out
 * sets cut_off_track and is no error. Functions that return an int give 0 or the read error, which
 * ends the whole comparison.
 */
#include "compare/d88_diff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"

namespace talvenrode {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// What one image pair may cost to compare: as many records a side as one listing of a
/// track walks at most, and as many data bytes a side as the two images hold. A real disk
/// holds each record once, and comes nowhere near either.
class Budget {
 public:
  explicit Budget(std::int64_t bytes) : bytes_(bytes) {}
  // Subtracts first and then tests, so spending the last unit still passes: with 10 bytes left,
  // taking 10 succeeds and taking 1 more fails. A failed take is not given back, so callers stop
  // there.
  bool take(int records, std::int64_t bytes) {
    records_ -= records;
    bytes_ -= bytes;
    return records_ >= 0 && bytes_ >= 0;
  }

 private:
  std::int64_t records_ = d88::kMaxWalkRecords;
  std::int64_t bytes_;
};

ImageSide side_of(const ImageInfo& image) {
  ImageSide side;
  side.present = true;
  // Assigns through the base class, so only the header part of `image` is copied and `present` is
  // kept.
  static_cast<ImageHeader&>(side) = image;
  return side;
}

std::vector<HeaderField> fields_that_differ(const ImageSide& a, const ImageSide& b) {
  std::vector<HeaderField> fields;
  if (a.name != b.name) fields.push_back(HeaderField::kName);
  if (a.write_protect != b.write_protect) fields.push_back(HeaderField::kWriteProtect);
  if (a.media_type != b.media_type) fields.push_back(HeaderField::kMediaType);
  if (a.size != b.size) fields.push_back(HeaderField::kSize);
  // Being a game disk and the disk number share one field, so a change of both is listed once.
  if (a.is_game_disk() != b.is_game_disk() || a.disk_number != b.disk_number) {
    fields.push_back(HeaderField::kDisk);
  }
  return fields;
}

/// Reads what both sides need of one image, each through its own D88 file.
struct Side {
  d88::D88File& d88;
  ImageBounds bounds;
  ImageInfo image;
  GameDisk disk;
};

/// Reads the file of `slot` as extraction writes it; false on a read error.
bool file_side(Side& side, const SlotModel* slot, FileSide& file, Bytes& bytes) {
  // The buffer is reused from slot to slot. Cleared first, it is empty for an unused slot, whose
  // `file` keeps its defaults and counts as read without error.
  bytes.clear();
  if (slot == nullptr) return true;
  file.used = true;
  file.name = output_name(side.disk.disk_number(), slot->slot);
  file.entry = slot->entry;
  file.written = slot->read.written;
  return side.disk.read_file(side.d88, *slot, bytes, file.crc32);
}

bool same_entry(const CatalogueEntry& a, const CatalogueEntry& b) {
  // Looks at place and size only, so a file that moved counts as different even with the same
  // bytes.
  return a.start_track == b.start_track && a.start_offset == b.start_offset && a.size == b.size;
}

int compare_files(Side& a, Side& b, ImageDifference& difference) {
  Bytes bytes_a, bytes_b;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const SlotModel* used_a = a.disk.slot(slot);
    const SlotModel* used_b = b.disk.slot(slot);
    if (used_a == nullptr && used_b == nullptr) continue;
    FileDifference file;
    file.slot = slot;
    if (!file_side(a, used_a, file.a, bytes_a)) return a.d88.error();
    if (!file_side(b, used_b, file.b, bytes_b)) return b.d88.error();
    // A slot used on one side only is always a difference. The entries are compared before the
    // bytes, so the longer comparison runs only when it can still decide.
    if (used_a == nullptr || used_b == nullptr || !same_entry(file.a.entry, file.b.entry) ||
        bytes_a != bytes_b) {
      difference.files.push_back(std::move(file));
    }
  }
  return 0;
}

SectorSide sector_side(const DataSector& sector) {
  SectorSide side;
  side.found = sector.found();
  // A sector that was not found keeps the default fields, so two missing sectors compare equal.
  if (!side.found) return side;
  side.length = sector.length();
  side.present = sector.present();
  side.density = sector.density();
  side.deleted = sector.deleted();
  side.status = sector.status();
  return side;
}

bool operator==(const SectorSide& a, const SectorSide& b) {
  // A field added to SectorSide must be added to both ties, or a change in it goes unreported.
  return std::tie(a.found, a.length, a.present, a.density, a.deleted, a.status) ==
         std::tie(b.found, b.length, b.present, b.density, b.deleted, b.status);
}

/// The places on the disks' line of data that belong to either side's files, or that are
/// the catalogue entries of slots already named: their bytes are not compared one by one.
std::vector<bool> claimed(const Side& a, const Side& b, const ImageDifference& difference) {
  // One flag for each data byte of the disk, indexed by Position: the track data laid end to end.
  std::vector<bool> claimed(static_cast<std::size_t>(kTrackCount) * kTrackDataSize, false);
  const Position limit = static_cast<Position>(claimed.size());
  const auto claim = [&claimed, limit](Position begin, Position end) {
    // Clamped at both ends, so a range that starts before the data or runs past it marks only the
    // flags that exist.
    for (Position at = std::max<Position>(begin, 0); at < std::min(end, limit); ++at) {
      claimed[static_cast<std::size_t>(at)] = true;
    }
  };
  for (const Side* side : {&a, &b}) {
    // Both sides' slots are claimed, because space that one side's file fills may hold loose data
    // on the other. Such bytes belong to a file already compared.
    for (const SlotModel& slot : side->disk.slots()) claim(slot.begin(), slot.end());
  }
  for (const FileDifference& file : difference.files) {
    const Position entry = position_of(kCatalogueTrack, entry_offset(file.slot));
    claim(entry, entry + kEntrySize);
  }
  const auto& fields = difference.fields;
  // The byte of the disk number is claimed only when the header fields already tell of it.
  if (std::find(fields.begin(), fields.end(), HeaderField::kDisk) != fields.end()) {
    const Position number = position_of(kCatalogueTrack, disk_number_offset());
    claim(number, number + 1);
  }
  return claimed;
}

/// Reads the `count` data bytes at `offset` of `side`'s file; false on a read error.
bool read_data(Side& side, std::int64_t offset, int count, Bytes& bytes) {
  bytes.resize(static_cast<std::size_t>(count));
  // Shrinks the buffer to what was really read, so after a short read the caller compares no bytes
  // that never came from the file.
  bytes.resize(side.d88.read_bytes(offset, bytes.data(), bytes.size()));
  return side.d88.error() == 0;
}

/// The bytes that differ in one data sector both sides hold, as ranges, less those claimed.
void compare_sector_bytes(const Bytes& a, const Bytes& b, int track, int r,
                          const std::vector<bool>& claimed, ImageDifference& difference) {
  const Position start = position_of(track, (r - kFirstDataSector) * kSectorSize);
  // Only the bytes both sides hold are compared; a difference in how many are present shows in the
  // SectorSides.
  const int common = static_cast<int>(std::min(a.size(), b.size()));
  int run = -1;  // the first byte of the range being found
  // Runs one step past the last byte, where `differs` is false, to close a range that reaches the
  // end. With 4 common bytes of which 1 to 3 differ, the range opens at j = 1 and closes at j = 4
  // as start 1, length 3.
  for (int j = 0; j <= common; ++j) {
    // Bytes past kSectorSize have no place on the line of data, so they have no claim and are
    // always compared. The test of j also keeps the index into `claimed` within this sector.
    const bool differs = j < common &&
                         a[static_cast<std::size_t>(j)] != b[static_cast<std::size_t>(j)] &&
                         !(j < kSectorSize && claimed[static_cast<std::size_t>(start + j)]);
    if (differs && run < 0) run = j;
    if (!differs && run >= 0) {
      difference.bytes.push_back({track, r, run, j - run});
      run = -1;
    }
  }
}

int compare_data_sectors(Side& a, Side& b, Budget& budget, ImageDifference& difference) {
  const std::vector<bool> claims = claimed(a, b, difference);
  Bytes bytes_a, bytes_b;
  for (int t = 0; t < kTrackCount; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector_a = a.disk.sector(t, r);
      const DataSector& sector_b = b.disk.sector(t, r);
      const SectorSide side_a = sector_side(sector_a);
      const SectorSide side_b = sector_side(sector_b);
      // Reported before the check below, so a sector found on one side only is still listed,
      // though it has no bytes to compare.
      if (!(side_a == side_b)) difference.sectors.push_back({t, r, side_a, side_b});
      if (!side_a.found || !side_b.found) continue;
      // Charged before reading, so a sector that would exceed the budget is never read. What was
      // found up to here is kept, with the track where the comparison stopped.
      if (!budget.take(0, side_a.present + side_b.present)) {
        difference.cut_off_track = t;
        return 0;
      }
      if (!read_data(a, sector_a.data_offset(), side_a.present, bytes_a)) {
        return a.d88.error();
      }
      if (!read_data(b, sector_b.data_offset(), side_b.present, bytes_b)) {
        return b.d88.error();
      }
      compare_sector_bytes(bytes_a, bytes_b, t, r, claims, difference);
    }
  }
  return 0;
}

using RecordKey = std::tuple<int, int, int, int, int>;  // C, H, R, N, turn

/// The records of `track` on `side`, but those `skipped` (by the file offsets of their
/// headers), keyed by ID and turn, in storage order.
std::vector<std::pair<RecordKey, d88::RecordInfo>> keyed_records(
    const std::vector<d88::RecordInfo>& listed, int count, const std::set<std::int64_t>& skipped) {
  std::vector<std::pair<RecordKey, d88::RecordInfo>> keyed;
  std::map<std::tuple<int, int, int, int>, int> turns;
  for (int i = 0; i < count; ++i) {
    const d88::RecordInfo& record = listed[static_cast<std::size_t>(i)];
    if (skipped.count(record.offset) != 0) continue;
    // Numbers records that share an ID, so that copies pair up in order: two records with the same
    // C, H, R and N get turns 0 and 1. Skipped records are passed over above and use up no turn.
    const int turn = turns[{record.c, record.h, record.r, record.n}]++;
    keyed.push_back({RecordKey{record.c, record.h, record.r, record.n, turn}, record});
  }
  return keyed;
}

bool same_fields(const d88::RecordInfo& a, const d88::RecordInfo& b) {
  // The file offset is left out, so a record that merely lies elsewhere in the file is no
  // difference.
  return std::tie(a.count, a.density, a.deleted, a.status, a.length, a.present) ==
         std::tie(b.count, b.density, b.deleted, b.status, b.length, b.present);
}

RecordDifference record_difference(int track, const RecordKey& key) {
  RecordDifference record;
  record.track = track;
  // The ID parts were bytes before they became ints in the key, so narrowing them back loses
  // nothing.
  record.c = static_cast<std::uint8_t>(std::get<0>(key));
  record.h = static_cast<std::uint8_t>(std::get<1>(key));
  record.r = static_cast<std::uint8_t>(std::get<2>(key));
  record.n = static_cast<std::uint8_t>(std::get<3>(key));
  record.occurrence = std::get<4>(key);
  return record;
}

/// Compares the records of every track but those `skipped` on each side.
int compare_records(Side& a, Side& b, const std::set<std::int64_t>& skipped_a,
                    const std::set<std::int64_t>& skipped_b, Budget& budget,
                    ImageDifference& difference) {
  // Sized once for the longest listing and reused for each track; only the first `count` entries
  // belong to the current one.
  std::vector<d88::RecordInfo> listed_a(d88::kMaxWalkRecords);
  std::vector<d88::RecordInfo> listed_b(d88::kMaxWalkRecords);
  Bytes data_a, data_b;
  for (int t = 0; t < kTrackCount; ++t) {
    const int count_a = a.d88.list_records(t, listed_a.data(), d88::kMaxWalkRecords);
    const int count_b = b.d88.list_records(t, listed_b.data(), d88::kMaxWalkRecords);
    // The limit on records is for one side, so the longer listing is charged: 16 records against
    // 18 cost 18.
    if (!budget.take(std::max(count_a, count_b), 0)) {
      difference.cut_off_track = t;
      return 0;
    }
    const auto keyed_a = keyed_records(listed_a, count_a, skipped_a);
    const auto keyed_b = keyed_records(listed_b, count_b, skipped_b);
    // Starts with all of b's records on this track and loses each one that a record of a matches,
    // so what remains is on b only. It points into keyed_b, which must not change while the map is
    // in use.
    std::map<RecordKey, const d88::RecordInfo*> on_b;
    for (const auto& [key, record] : keyed_b) on_b[key] = &record;
    for (const auto& [key, record] : keyed_a) {
      const auto found = on_b.find(key);
      RecordDifference change = record_difference(t, key);
      change.a = {true, record};
      if (found == on_b.end()) {
        difference.records.push_back(change);
        continue;
      }
      const d88::RecordInfo& other = *found->second;
      on_b.erase(found);
      change.b = {true, other};
      // Both sides' data bytes are charged together, as for the data sectors, and before either is
      // read.
      if (!budget.take(0, record.present + other.present)) {
        difference.cut_off_track = t;
        return 0;
      }
      // A record's offset is that of its header, so its data starts kRecordHeaderSize further on.
      if (!read_data(a, record.offset + d88::kRecordHeaderSize, record.present, data_a)) {
        return a.d88.error();
      }
      if (!read_data(b, other.offset + d88::kRecordHeaderSize, other.present, data_b)) {
        return b.d88.error();
      }
      change.data_differs = data_a != data_b;
      if (change.data_differs || !same_fields(record, other)) difference.records.push_back(change);
    }
    // What is on side b only, in its order.
    for (const auto& [key, record] : keyed_b) {
      // Walks the vector and not the map, which would give the records sorted by key instead of in
      // storage order.
      if (on_b.count(key) == 0) continue;
      RecordDifference change = record_difference(t, key);
      change.b = {true, record};
      difference.records.push_back(change);
    }
  }
  // A listing returns just a count, so an error on either side is also looked for once the tracks
  // are done; that of a comes first.
  return a.d88.error() != 0 ? a.d88.error() : b.d88.error();
}

/// The header offsets of the records the game reads its data from, which the data
/// sectors' comparison covers.
std::set<std::int64_t> data_records(const GameDisk& disk) {
  std::set<std::int64_t> offsets;
  for (int t = 0; t < kTrackCount; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      // Steps back from the data to its header, because keyed_records knows records by their
      // header offsets.
      if (sector.found()) offsets.insert(sector.data_offset() - d88::kRecordHeaderSize);
    }
  }
  return offsets;
}

int compare_image(Side& a, Side& b, int index, ImageDifference& difference) {
  difference.index = index;
  if (const int error = read_image(a.d88, index, a.image)) return error;
  if (const int error = read_image(b.d88, index, b.image)) return error;
  difference.a = side_of(a.image);
  difference.b = side_of(b.image);
  difference.fields = fields_that_differ(difference.a, difference.b);
  // Both sides draw on one sum, hence the factor 2: images of 100 and 300 bytes allow 800 bytes,
  // 400 a side. A negative size counts as 0.
  Budget budget(
      2 * (std::max<std::int64_t>(a.image.size, 0) + std::max<std::int64_t>(b.image.size, 0)));
  std::set<std::int64_t> skipped_a, skipped_b;
  // If either image is no game disk, nothing is skipped and the records alone tell the whole
  // difference.
  if (a.image.is_game_disk() && b.image.is_game_disk()) {
    if (const int error = a.disk.build(a.d88, a.image, a.bounds)) return error;
    if (const int error = b.disk.build(b.d88, b.image, b.bounds)) return error;
    if (const int error = compare_files(a, b, difference)) return error;
    if (const int error = compare_data_sectors(a, b, budget, difference)) return error;
    // With the budget spent, the records are not walked, and cut_off_track keeps the track where
    // the sectors stopped.
    if (difference.cut_off_track >= 0) return 0;
    skipped_a = data_records(a.disk);
    skipped_b = data_records(b.disk);
  }
  return compare_records(a, b, skipped_a, skipped_b, budget, difference);
}

// The other side keeps its default, not present. On a read error the caller drops what is returned
// here and uses `error`.
ImageDifference one_side_only(d88::D88File& d88, int index, bool on_a, int& error) {
  ImageInfo image;
  error = read_image(d88, index, image);
  ImageDifference difference;
  difference.index = index;
  (on_a ? difference.a : difference.b) = side_of(image);
  return difference;
}

}  // namespace

D88Difference compare_d88(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
                          std::size_t b_size) {
  D88Difference result;
  // The sizes are compared first, so memcmp never reads past the shorter file; empty files skip
  // it, as their pointers may be null.
  result.same = a_size == b_size && (a_size == 0 || std::memcmp(a, b, a_size) == 0);
  if (result.same) return result;
  d88::D88File file_a, file_b;
  file_a.open_memory(a, a_size);
  file_b.open_memory(b, b_size);
  // Made once for all images: compare_image fills `image` and `disk` anew for each index, while
  // the bounds belong to the file.
  Side side_a{file_a, ImageBounds(file_a), {}, {}};
  Side side_b{file_b, ImageBounds(file_b), {}, {}};
  const int both = std::min(file_a.image_count(), file_b.image_count());
  for (int i = 0; i < std::max(file_a.image_count(), file_b.image_count()); ++i) {
    ImageDifference difference;
    int error = 0;
    // With 2 images against 3, indexes 0 and 1 are compared and index 2 is reported for the second
    // file only.
    if (i < both) {
      error = compare_image(side_a, side_b, i, difference);
    } else {
      const bool on_a = i < file_a.image_count();
      difference = one_side_only(on_a ? file_a : file_b, i, on_a, error);
    }
    if (error != 0) {
      result.error = error;
      // Differences of the images before the failing one stay in the result; those of the failing
      // image are dropped.
      return result;
    }
    if (difference.differs()) result.images.push_back(std::move(difference));
  }
  return result;
}

}  // namespace talvenrode
