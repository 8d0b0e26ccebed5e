#include "disk/game_disk.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "patch/crc32.h"

namespace talvenrode {
namespace {

/// Selects image `index` of a D88 file for as long as it lives, then what was selected;
/// an image current already is not selected again, which would cost its walks.
class Selection {
 public:
  Selection(d88::D88File& d88, int index) : d88_(d88), was_(d88.current_image()) {
    if (was_ != index) d88.select_image(index);
  }
  ~Selection() {
    if (d88_.current_image() != was_) d88_.select_image(was_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  d88::D88File& d88_;
  const int was_;
};

}  // namespace

const DataSector GameDisk::kNoSector;

int GameDisk::build(d88::D88File& d88, const ImageInfo& image, const ImageBounds& bounds) {
  index_ = image.index;
  catalogue_ = image.catalogue;
  bounds_ = bounds;
  {
    const Selection selection(d88, index_);
    sectors_.assign(static_cast<std::size_t>(kTracks) * kSectorsPerTrack, DataSector{});
    for (int t = 0; t < kTracks; ++t) {
      for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
        const d88::SectorLocation location = d88.locate_sector(t, data_sector(t, r));
        const int readable = location.found() ? std::min(location.present, kSectorSize) : 0;
        sectors_[static_cast<std::size_t>(t) * kSectorsPerTrack + (r - kFirstDataSector)] =
            DataSector(location,
                       location.found() && bounds_.inside(index_, location.data_offset, readable));
      }
      if (d88.error() != 0) return d88.error();
    }
  }

  // Most disks use half the tracks a table can list: the rest are kept as none at all.
  std::size_t last = sectors_.size();
  while (last > 0 && !sectors_[last - 1].found()) --last;
  sectors_.resize((last + kSectorsPerTrack - 1) / kSectorsPerTrack * kSectorsPerTrack);
  sectors_.shrink_to_fit();

  catalogue_pieces_.clear();
  for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
    const DataSector& sector = this->sector(kCatalogueTrack, r);
    catalogue_pieces_.push_back({kCatalogueBegin + (r - kFirstDataSector) * kSectorSize,
                                 sector.data_offset(), sector.readable()});
  }

  slots_.clear();
  pieces_.clear();
  slot_index_.fill(-1);
  // A model is kept for every disk while insert plans: it takes no more room than it needs.
  int used = 0;
  for (int number = 0; number < kSlotCount; ++number) used += catalogue_.entry(number).size != 0;
  slots_.reserve(static_cast<std::size_t>(used));
  for (int number = 0; number < kSlotCount; ++number) {
    SlotModel slot;
    slot.slot = number;
    slot.entry = catalogue_.entry(number);
    if (slot.entry.size == 0) continue;
    read_slot(slot);
    slot.room = whole_units(slot.entry.size);
    slot_index_[static_cast<std::size_t>(number)] = static_cast<std::int16_t>(slots_.size());
    slots_.push_back(std::move(slot));
  }
  pieces_.shrink_to_fit();
  set_grow_rooms();
  return 0;
}

const DataSector* GameDisk::sector_at(Position position) const {
  const int track = track_of(position);
  if (position < 0 || track >= kTracks) return nullptr;
  return &sector(track, sector_of(position));
}

const SlotModel* GameDisk::slot(int number) const {
  if (number < 0 || number >= kSlotCount) return nullptr;
  const int at = slot_index_[static_cast<std::size_t>(number)];
  return at < 0 ? nullptr : &slots_[static_cast<std::size_t>(at)];
}

// As a read of the game's data takes a file: the run of sectors from sector 1 of its start
// track on, a sector's worth at a time, up to the first sector that gives less than that.
void GameDisk::read_slot(SlotModel& slot) {
  const CatalogueEntry& entry = slot.entry;
  const int total = entry.start_offset + entry.size;
  const Position run_begin = position_of(entry.start_track, 0);
  int whole = 0;  // bytes of the run read in whole chunks
  // An index and not a pointer, since pieces_ may move as it grows.
  slot.first_piece = static_cast<std::uint32_t>(pieces_.size());
  for (int at = 0; at < total; at += kSectorSize) {
    const int chunk = std::min(kSectorSize, total - at);
    const DataSector* sector = sector_at(run_begin + at);
    const int copied = sector != nullptr ? std::min(sector->readable(), chunk) : 0;
    const int from = std::max(at, entry.start_offset);
    const int to = std::min(at + copied, total);
    // Chunks before the file's start offset are read through but give no piece. With offset 256
    // and size 2000, the first sector gives 768 bytes from 256 on.
    if (from < to) {
      pieces_.push_back({run_begin + from, sector->data_offset() + (from - at), to - from});
    }
    // A short sector ends the run after its bytes have been kept as a piece, but they do not count
    // as whole. If the second sector of that example gives only 500 bytes, the pieces hold 1268
    // bytes while readable is 1024 - 256 = 768.
    if (copied < chunk) break;
    whole += chunk;
  }
  slot.piece_count = static_cast<std::uint32_t>(pieces_.size() - slot.first_piece);
  slot.read.size = entry.size;
  // Counts whole chunks from the start of the track, even those ahead of the file, so a file can
  // be written with none of its own bytes readable.
  slot.read.written = whole > 0;
  slot.read.readable = std::clamp(whole - entry.start_offset, 0, entry.size);
}

bool GameDisk::read_file(d88::D88File& d88, const SlotModel& slot, std::uint8_t* out) const {
  // Whatever no piece covers stays zero.
  std::memset(out, 0, static_cast<std::size_t>(slot.entry.size));
  for (const Piece& piece : pieces(slot)) {
    d88.read_bytes(piece.file_offset, out + (piece.position - slot.begin()),
                   static_cast<std::size_t>(piece.length));
  }
  return d88.error() == 0;
}

bool GameDisk::read_file(d88::D88File& d88, const SlotModel& slot, std::vector<std::uint8_t>& bytes,
                         std::uint32_t& crc32) const {
  bytes.resize(static_cast<std::size_t>(slot.entry.size));
  if (!read_file(d88, slot, bytes.data())) return false;
  crc32 = bps::crc32(bytes.data(), bytes.size());
  return true;
}

RunCheck GameDisk::check_write(int start_track, Position begin, int size) const {
  RunCheck run;
  const Position end = begin + size;
  for (Position at = position_of(start_track, 0); at < end; at += kSectorSize) {
    const int chunk = static_cast<int>(std::min<Position>(kSectorSize, end - at));
    const DataSector* sector = sector_at(at);
    run.track = track_of(at);
    run.sector = sector_of(at);
    run.needed = chunk;
    if (sector == nullptr || !sector->found()) {
      run.fault = RunFault::kMissingSector;
    } else if (sector->present() < chunk) {
      run.fault = RunFault::kShortSector;
      run.holds = sector->present();
    }
    if (!run.ok()) break;
    if (at + chunk <= begin) continue;
    const int skip = static_cast<int>(std::max<Position>(begin - at, 0));
    const Piece piece{at + skip, sector->data_offset() + skip, chunk - skip};
    if (!bounds_.inside(index_, piece.file_offset, piece.length)) {
      run.fault = RunFault::kOutsideImage;
      run.other_image = bounds_.shared_with(index_, piece.file_offset, piece.length);
      break;
    }
    run.pieces.push_back(piece);
  }
  if (!run.ok()) run.pieces.clear();
  return run;
}

std::vector<Piece> GameDisk::pieces_of(Position begin, Position end) const {
  std::vector<Piece> pieces;
  for (Position at = begin - begin % kSectorSize; at < end; at += kSectorSize) {
    const DataSector* sector = sector_at(at);
    if (sector == nullptr) break;
    const Position from = std::max(begin, at);
    // A short or missing sector leaves a gap and the walk goes on, unlike read_slot, which stops
    // there.
    const Position to = std::min({end, at + kSectorSize, at + sector->readable()});
    if (from < to) {
      pieces.push_back({from, sector->data_offset() + (from - at), static_cast<int>(to - from)});
    }
  }
  return pieces;
}

Position GameDisk::first_unwritable(Position from, Position to) const {
  for (Position at = from - from % kSectorSize; at < to; at += kSectorSize) {
    const DataSector* sector = sector_at(at);
    const int length = sector != nullptr ? sector->readable() : 0;
    // The first sector may begin before from, so the answer is held at from or later. The zero
    // length test comes first because it also covers a null sector.
    if (length == 0 || !sector->inside_image()) return std::max(from, at);
    // The data of a short sector may end before from, hence the clamp at both ends.
    if (length < kSectorSize) return std::clamp<Position>(at + length, from, to);
  }
  return to;
}

void GameDisk::set_grow_rooms() {
  // Every slot's extent by where it begins, with the furthest end of those that begin at
  // or before each: the first place past a room that another file claims is where one
  // that began before it still runs, or where the next one begins.
  std::vector<std::pair<Position, Position>> extents;
  for (const SlotModel& slot : slots_) extents.emplace_back(slot.begin(), slot.end());
  std::sort(extents.begin(), extents.end());
  std::vector<Position> furthest(extents.size());
  for (std::size_t i = 0; i < extents.size(); ++i) {
    // A running maximum: extents [0, 3000) and [1000, 1500) give 3000 for both, so a long early
    // file is not hidden by a short later one.
    furthest[i] = std::max(extents[i].second, i > 0 ? furthest[i - 1] : extents[i].second);
  }
  for (SlotModel& slot : slots_) {
    const Position from = slot.begin() + slot.room;  // the slot's own end lies before it
    const Position limit = slot.begin() + kMaxFileSize;
    // Rounding can pass the largest size: 65300 bytes take a room of 65536, and growth is then
    // capped at 65535.
    if (from >= limit) {
      slot.grow_room = kMaxFileSize;
      continue;
    }
    Position taken = limit;
    // If the room already ends inside the catalogue, the growth stops right there.
    if (kCatalogueBegin < limit && kCatalogueEnd > from) taken = std::max(kCatalogueBegin, from);
    // The largest possible end in the key makes extents that begin exactly at from count as before
    // it, so after is the first that begins later.
    const auto after = std::upper_bound(extents.begin(), extents.end(),
                                        std::make_pair(from, std::numeric_limits<Position>::max()));
    if (after != extents.begin() &&
        furthest[static_cast<std::size_t>(after - extents.begin()) - 1] > from) {
      taken = from;
    } else if (after != extents.end()) {
      taken = std::min(taken, after->first);
    }
    // The nearest claim may still lie beyond a bad sector, so the sectors in between are checked
    // too. A file at 0 with a room of 512 and the next file at 2048 gets 2048 if they are all
    // writable.
    slot.grow_room = static_cast<int>(first_unwritable(from, std::max(from, taken)) - slot.begin());
  }
}

}  // namespace talvenrode

namespace talvenrode {

bool reads_only_its_own(d88::D88File& d88, const ImageBounds& bounds, int index,
                        std::vector<std::int64_t>* headers) {
  // No track of a real disk has nearly as many records; one that has is not looked into.
  constexpr int kMostRecords = 256;
  const Selection selection(d88, index);
  if (d88.current_image() != index) return false;
  std::vector<d88::RecordInfo> records(kMostRecords);
  for (int track = 0; track < kTrackCount; ++track) {
    const int count = d88.list_records(track, records.data(), kMostRecords);
    if (count == kMostRecords) return false;
    for (int k = 0; k < count; ++k) {
      const d88::RecordInfo& record = records[static_cast<std::size_t>(k)];
      if (!bounds.inside(index, record.offset, d88::kRecordHeaderSize + record.present)) {
        return false;
      }
      if (headers != nullptr) headers->push_back(record.offset);
    }
  }
  if (headers != nullptr) std::sort(headers->begin(), headers->end());
  return d88.error() == 0;
}

}  // namespace talvenrode
