#include "insert/inserter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "d88/d88_file.h"
#include "extract/catalogue.h"
#include "extract/catalogued_file.h"

namespace talvenrode {
namespace {

constexpr int kUnit = 256;  // files start on these
constexpr int kSectorSize = 128 << kDataSizeCode;
constexpr std::int64_t kCatalogueBegin = std::int64_t{kCatalogueTrack} * kTrackDataSize;
constexpr std::int64_t kCatalogueEnd = kCatalogueBegin + kTrackDataSize;

/// A run of bytes of the D88 file.
struct Piece {
  std::int64_t offset;
  int length;
};

bool overlap(const Piece& a, const Piece& b) {
  return a.offset < b.offset + b.length && b.offset < a.offset + a.length;
}

/// Merges `pieces` in place into the fewest that cover the same bytes, in offset order.
void merge(std::vector<Piece>& pieces) {
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  std::size_t kept = 0;
  for (const Piece& piece : pieces) {
    if (kept > 0 && piece.offset <= pieces[kept - 1].offset + pieces[kept - 1].length) {
      Piece& last = pieces[kept - 1];
      const std::int64_t end = std::max(last.offset + last.length, piece.offset + piece.length);
      last.length = static_cast<int>(end - last.offset);
    } else {
      pieces[kept++] = piece;
    }
  }
  pieces.resize(kept);
}

/// How many bytes `pieces` cover; merges them.
std::int64_t covered(std::vector<Piece>& pieces) {
  merge(pieces);
  std::int64_t bytes = 0;
  for (const Piece& piece : pieces) bytes += piece.length;
  return bytes;
}

/// The first few of the files a write lands on, named, and the number of the rest.
void name_others(const std::vector<std::string>& files, int count, Refusal& refusal) {
  refusal.others = files;
  refusal.more = count - static_cast<int>(files.size());
  refusal.kind = count > 0 ? RefusalKind::kOverwritesFile : RefusalKind::kOverwritesCatalogue;
}

/// A used slot of a disk of the game. Its place is counted on the disk's line of
/// positions, track * 5120 + offset.
struct Slot {
  int number;
  CatalogueEntry entry;
  std::string path;

  std::int64_t begin() const {
    return std::int64_t{entry.start_track} * kTrackDataSize + entry.start_offset;
  }
  std::int64_t end() const { return begin() + entry.size; }
};

/// Bytes [begin, end) of the D88 file.
struct Range {
  std::int64_t begin;
  std::int64_t end;
};

struct GameImage {
  int index;
  std::string name;
  Catalogue catalogue;
  std::int64_t begin;  // the bytes of the D88 file that are the image's own, past its header
  std::int64_t end;    // as its recorded size says
  /// Where other images lie within those bytes, which a crafted file can make happen, as
  /// a negative disk size puts the next image before the one it follows.
  std::vector<Range> foreign;
  std::vector<Slot> slots;
  std::vector<int> writes;  // by slot: the write into it, or -1
  bool skipped = false;     // its files' names are ambiguous
};

/// Where part of a write lands: a piece of its data, or one byte of its size field.
struct Footprint {
  Piece piece;
  int write;
  bool size_field;
};

/// A file to be written, and where its bytes and its new size go.
struct Write {
  std::size_t change;  // in the plan's changes
  std::vector<std::uint8_t> bytes;
  std::vector<Piece> pieces;  // in the order of its bytes
  std::int64_t size_field[2];
};

/// What the read-back found wrong: a file or catalogue that would not read as it should,
/// and where its bytes lie, to find the writes that land on them.
struct Victim {
  Refusal otherwise;  // what is said when no write lands on it
  std::vector<Piece> pieces;
  int except;        // the write of its own, or -1
  bool size_fields;  // whether a size field landing on it counts
};

/// The sector at fault in a run, as a refusal names it.
struct SectorFault {
  RefusalKind kind;
  int track;
  int sector;
  int length;
  int needed;
};

/// The sectors of the current image of a disk, found by position on the disk's line.
class SectorMap {
 public:
  /// The current image of `disk` is `image`, in a D88 file of `file_size` bytes.
  SectorMap(d88::D88File& disk, const GameImage& image, std::int64_t file_size)
      : disk_(disk), image_(image), end_(std::min(image.end, file_size)), file_size_(file_size) {}

  /// The sector that holds position `position`, as a read of a run finds it, with as
  /// many data bytes as a read can have of it before the file ends.
  d88::SectorLocation locate(std::int64_t position) const {
    const int track = static_cast<int>(position / kTrackDataSize);
    const SectorId id = first_data_sector(track);
    d88::SectorLocation sector = disk_.locate_sector(track, id.c, id.h, sector_of(position), id.n);
    if (sector.found()) {
      sector.length = static_cast<int>(
          std::clamp<std::int64_t>(file_size_ - sector.data_offset, 0, sector.length));
    }
    return sector;
  }

  /// Whether `piece` lies in bytes of the D88 file that are the image's own.
  bool inside(const Piece& piece) const {
    if (piece.offset < image_.begin || piece.length > end_ - piece.offset) return false;
    return std::none_of(image_.foreign.begin(), image_.foreign.end(), [&piece](const Range& range) {
      return piece.offset < range.end && range.begin < piece.offset + piece.length;
    });
  }

  /// Checks every sector that a read of the run from the start of `start_track` up to
  /// position `end` takes bytes from, and adds where the bytes from `from` on lie to
  /// `pieces`. False, with `fault` set, at the first sector at fault.
  bool map(int start_track, std::int64_t from, std::int64_t end, std::vector<Piece>& pieces,
           SectorFault& fault) const {
    for (std::int64_t at = std::int64_t{start_track} * kTrackDataSize; at < end;
         at += kSectorSize) {
      const int chunk = static_cast<int>(std::min<std::int64_t>(kSectorSize, end - at));
      const d88::SectorLocation sector = locate(at);
      const int track = static_cast<int>(at / kTrackDataSize);
      if (!sector.found()) {
        fault = {RefusalKind::kMissingSector, track, sector_of(at), 0, chunk};
        return false;
      }
      if (sector.length < chunk) {
        fault = {RefusalKind::kShortSector, track, sector_of(at), sector.length, chunk};
        return false;
      }
      if (at + chunk <= from) continue;
      const int skip = static_cast<int>(std::max<std::int64_t>(from - at, 0));
      const Piece piece{sector.data_offset + skip, chunk - skip};
      if (!inside(piece)) {
        fault = {RefusalKind::kOutsideImage, track, sector_of(at), 0, chunk};
        return false;
      }
      pieces.push_back(piece);
    }
    return true;
  }

  /// Where the run through `from` stops giving bytes that could be written, looking no
  /// further than `limit`.
  std::int64_t available(std::int64_t from, std::int64_t limit) const {
    for (std::int64_t at = from - from % kSectorSize; at < limit; at += kSectorSize) {
      const d88::SectorLocation sector = locate(at);
      const int length = sector.found() ? std::min(sector.length, kSectorSize) : 0;
      if (length == 0 || !inside({sector.data_offset, length})) return std::max(from, at);
      if (length < kSectorSize) return std::clamp(at + length, from, limit);
    }
    return limit;
  }

  /// Where the bytes of positions [begin, end) lie, as far as the disk has them.
  std::vector<Piece> pieces_of(std::int64_t begin, std::int64_t end) const {
    std::vector<Piece> pieces;
    for (std::int64_t at = begin - begin % kSectorSize; at < end; at += kSectorSize) {
      const d88::SectorLocation sector = locate(at);
      const std::int64_t from = std::max(begin, at);
      const std::int64_t to = std::min({end, at + kSectorSize, at + sector.length});
      if (sector.found() && from < to) {
        pieces.push_back({sector.data_offset + (from - at), static_cast<int>(to - from)});
      }
    }
    return pieces;
  }

 private:
  static int sector_of(std::int64_t position) {
    return static_cast<int>(position % kTrackDataSize / kSectorSize) + kFirstDataSector;
  }

  d88::D88File& disk_;
  const GameImage& image_;
  const std::int64_t end_;
  const std::int64_t file_size_;
};

class Planner {
 public:
  Planner(const std::uint8_t* d88, std::size_t size, EditedFiles& edits,
          const InsertOptions& options, InsertPlan& plan)
      : d88_(d88), size_(size), edits_(edits), options_(options), plan_(plan) {}

  void run();

 private:
  void find_game_images();
  void check_disk_numbers();
  bool check_layout_of_edits();
  void plan_image(GameImage& image);
  void plan_file(GameImage& image, const SectorMap& sectors, const Slot& slot);
  bool check_size(const Refusal& file);
  bool check_room(const GameImage& image, const SectorMap& sectors, const Slot& slot,
                  const Refusal& file);
  bool map_write(const SectorMap& sectors, const Slot& slot, const Refusal& file, Write& write);
  void apply_and_verify();
  void verify_image(const GameImage& image, d88::D88File& after);
  void blame();
  void refuse(const Refusal& refusal);

  /// The first taken position in [from, to) other than `slot`'s own: another used slot's
  /// file or the catalogue; `to` if none.
  std::int64_t first_taken(const GameImage& image, const Slot& slot, std::int64_t from,
                           std::int64_t to) const;
  /// Whether positions [from, to) hold bytes of another used slot's file than `slot`'s,
  /// or of the catalogue; if so, `refusal` says whose and how many.
  static bool lands_on_others(const GameImage& image, const Slot& slot, std::int64_t from,
                              std::int64_t to, Refusal& refusal);

  const std::uint8_t* const d88_;
  const std::size_t size_;
  EditedFiles& edits_;
  const InsertOptions& options_;
  InsertPlan& plan_;

  d88::D88File disk_;
  CataloguedFileReader reader_;
  std::vector<GameImage> images_;
  std::vector<Write> writes_;
  EditedFile edited_;
  std::set<std::tuple<int, std::string, int>> refused_;  // image, file, and rule if no file
  std::vector<Victim> victims_;
  CataloguedFileReader after_reader_;
};

void Planner::run() {
  disk_.open_memory(d88_, size_);
  find_game_images();
  if (!check_layout_of_edits()) return;
  check_disk_numbers();
  for (GameImage& image : images_) {
    if (!image.skipped) plan_image(image);
  }
  if (plan_.ok() && writes_.empty()) plan_.output.assign(d88_, d88_ + size_);
  if (!writes_.empty()) apply_and_verify();
  if (!plan_.ok()) plan_.output.clear();
}

void Planner::find_game_images() {
  std::vector<Range> extents;  // of every image: its header, and as much as its size says
  for (int i = 0; i < disk_.image_count(); ++i) {
    const std::int64_t offset = disk_.image_offset(i);
    const std::int64_t size = disk_.select_image(i) ? disk_.disk_size() : 0;
    extents.push_back({offset, offset + std::max<std::int64_t>(size, d88::kImageHeaderSize)});
    GameImage image;
    if (read_catalogue(disk_, image.catalogue) != DiskCheck::kGameDisk) continue;
    image.index = i;
    image.name = disk_.image_name();
    image.begin = std::int64_t{disk_.image_base()} + d88::kImageHeaderSize;
    image.end = std::int64_t{disk_.image_base()} + disk_.disk_size();
    const std::string directory =
        options_.layout == Layout::kFlat ? std::string() : image_directory_name(i) + "/";
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const CatalogueEntry entry = image.catalogue.entry(slot);
      if (entry.size == 0) continue;
      image.slots.push_back(
          {slot, entry, directory + output_name(image.catalogue.disk_number(), slot)});
    }
    image.writes.assign(kSlotCount, -1);
    images_.push_back(std::move(image));
  }
  for (GameImage& image : images_) {
    for (std::size_t j = 0; j < extents.size(); ++j) {
      const Range& other = extents[j];
      if (static_cast<int>(j) != image.index && other.begin < image.end &&
          image.begin < other.end) {
        image.foreign.push_back(other);
      }
    }
  }
}

bool Planner::check_layout_of_edits() {
  std::vector<std::string> read;
  for (const GameImage& image : images_) {
    for (const Slot& slot : image.slots) read.push_back(slot.path);
  }
  plan_.layout = check_layout(edits_, read, options_.layout);
  if (plan_.layout.error != 0) {
    plan_.failures.push_back({std::string(), plan_.layout.error});
    return false;
  }
  return !plan_.layout.mismatched;
}

void Planner::check_disk_numbers() {
  if (options_.layout != Layout::kFlat) return;
  std::map<int, GameImage*> first_with;
  for (GameImage& image : images_) {
    const auto [first, added] = first_with.emplace(image.catalogue.disk_number(), &image);
    if (added) continue;
    Refusal refusal;
    refusal.kind = RefusalKind::kSameDiskNumber;
    refusal.image = image.index;
    refusal.image_name = image.name;
    refusal.other_image = first->second->index;
    refusal.other_image_name = first->second->name;
    refusal.disk_number = image.catalogue.disk_number();
    refuse(refusal);
    first->second->skipped = true;
    image.skipped = true;
  }
}

void Planner::plan_image(GameImage& image) {
  disk_.select_image(image.index);
  const SectorMap sectors(disk_, image, static_cast<std::int64_t>(size_));
  for (const Slot& slot : image.slots) plan_file(image, sectors, slot);
}

void Planner::plan_file(GameImage& image, const SectorMap& sectors, const Slot& slot) {
  edits_.read(slot.path, edited_);
  if (edited_.status == EditedFile::Status::kAbsent) {
    ++plan_.absent;
    return;
  }
  if (edited_.status == EditedFile::Status::kFailed) {
    plan_.failures.push_back({slot.path, edited_.error, edited_.kind});
    return;
  }
  const FileRead read = reader_.read(disk_, slot.entry);
  const auto old_size = static_cast<std::uint64_t>(slot.entry.size);
  if (read.written && edited_.size == old_size &&
      std::memcmp(edited_.bytes.data(), reader_.bytes(), edited_.size) == 0) {
    ++plan_.unchanged;
    return;
  }

  Refusal file;  // what every refusal of this file says
  file.path = slot.path;
  file.image = image.index;
  file.size = edited_.size;
  Write write;
  if (!check_size(file) || !check_room(image, sectors, slot, file) ||
      !map_write(sectors, slot, file, write)) {
    return;
  }
  const int new_size = static_cast<int>(edited_.size);
  write.change = plan_.changes.size();
  write.bytes = edited_.bytes;
  plan_.changes.push_back({slot.path, image.index, slot.number, slot.entry.size, new_size});
  image.writes[static_cast<std::size_t>(slot.number)] = static_cast<int>(writes_.size());
  writes_.push_back(std::move(write));
}

bool Planner::check_size(const Refusal& file) {
  if (file.size >= 1 && file.size <= kMaxFileSize) return true;
  Refusal refusal = file;
  refusal.kind = file.size == 0 ? RefusalKind::kEmpty : RefusalKind::kTooLarge;
  refuse(refusal);
  return false;
}

bool Planner::check_room(const GameImage& image, const SectorMap& sectors, const Slot& slot,
                         const Refusal& file) {
  const int room = (slot.entry.size + kUnit - 1) / kUnit * kUnit;
  if (file.size <= static_cast<std::uint64_t>(room)) return true;
  const std::int64_t room_end = slot.begin() + room;
  Refusal refusal = file;
  if (!options_.grow) {
    // As much as growing could take: up to what is taken, what the disk lacks, or the
    // largest size there is.
    const std::int64_t limit = first_taken(image, slot, room_end, slot.begin() + kMaxFileSize);
    refusal.kind = RefusalKind::kNoRoom;
    refusal.room = room;
    refusal.free_after = static_cast<int>(sectors.available(room_end, limit) - room_end);
    refuse(refusal);
    return false;
  }
  const std::int64_t end = slot.begin() + static_cast<std::int64_t>(file.size);
  if (!lands_on_others(image, slot, room_end, end, refusal)) return true;
  refuse(refusal);
  return false;
}

std::int64_t Planner::first_taken(const GameImage& image, const Slot& slot, std::int64_t from,
                                  std::int64_t to) const {
  std::int64_t first = to;
  if (kCatalogueBegin < to && kCatalogueEnd > from) first = std::max(kCatalogueBegin, from);
  for (const Slot& other : image.slots) {
    const std::int64_t at = std::max(other.begin(), from);
    if (other.number == slot.number || other.end() <= from || at >= first) continue;
    first = at;
  }
  return first;
}

bool Planner::lands_on_others(const GameImage& image, const Slot& slot, std::int64_t from,
                              std::int64_t to, Refusal& refusal) {
  // Positions on the disk's line, counted as pieces for their union.
  std::vector<Piece> hits;
  const auto hit = [&hits, from, to](std::int64_t begin, std::int64_t end) {
    const std::int64_t first = std::max(begin, from);
    const std::int64_t last = std::min(end, to);
    if (first >= last) return false;
    hits.push_back({first, static_cast<int>(last - first)});
    return true;
  };
  refusal.catalogue = hit(kCatalogueBegin, kCatalogueEnd);
  std::vector<std::string> named;
  int files = 0;
  for (const Slot& other : image.slots) {
    if (other.number == slot.number || !hit(other.begin(), other.end())) continue;
    if (named.size() < kOthersNamed) named.push_back(other.path);
    ++files;
  }
  if (hits.empty()) return false;
  name_others(named, files, refusal);
  refusal.overlap = covered(hits);
  return true;
}

bool Planner::map_write(const SectorMap& sectors, const Slot& slot, const Refusal& file,
                        Write& write) {
  SectorFault fault{};
  bool mapped =
      sectors.map(slot.entry.start_track, slot.begin(),
                  slot.begin() + static_cast<std::int64_t>(file.size), write.pieces, fault);
  // The catalogue was read whole, so its sectors are there and long enough.
  for (int i = 0; mapped && i < 2; ++i) {
    const int at = size_field_offset(slot.number) + i;
    const d88::SectorLocation sector = sectors.locate(kCatalogueBegin + at);
    write.size_field[i] = sector.data_offset + at % kSectorSize;
    if (!sectors.inside({write.size_field[i], 1})) {
      fault = {RefusalKind::kOutsideImage, kCatalogueTrack, at / kSectorSize + kFirstDataSector, 0,
               0};
      mapped = false;
    }
  }
  if (mapped) return true;
  Refusal refusal = file;
  refusal.kind = fault.kind;
  refusal.track = fault.track;
  refusal.sector = fault.sector;
  refusal.length = fault.length;
  refusal.needed = fault.needed;
  refuse(refusal);
  return false;
}

void Planner::apply_and_verify() {
  plan_.output.assign(d88_, d88_ + size_);
  for (const Write& write : writes_) {
    const std::uint8_t* from = write.bytes.data();
    for (const Piece& piece : write.pieces) {
      std::memcpy(&plan_.output[static_cast<std::size_t>(piece.offset)], from,
                  static_cast<std::size_t>(piece.length));
      from += piece.length;
    }
    const int size = plan_.changes[write.change].new_size;
    plan_.output[static_cast<std::size_t>(write.size_field[0])] = static_cast<std::uint8_t>(size);
    plan_.output[static_cast<std::size_t>(write.size_field[1])] =
        static_cast<std::uint8_t>(size >> 8);
  }
  d88::D88File after;
  after.open_memory(plan_.output.data(), plan_.output.size());
  for (const GameImage& image : images_) verify_image(image, after);
  blame();
}

void Planner::verify_image(const GameImage& image, d88::D88File& after) {
  disk_.select_image(image.index);
  after.select_image(image.index);
  const SectorMap sectors(disk_, image, static_cast<std::int64_t>(size_));

  Catalogue expected = image.catalogue;
  for (const Slot& slot : image.slots) {
    const int write = image.writes[static_cast<std::size_t>(slot.number)];
    if (write < 0) continue;
    const int size = plan_.changes[writes_[static_cast<std::size_t>(write)].change].new_size;
    expected.data()[size_field_offset(slot.number)] = static_cast<std::uint8_t>(size);
    expected.data()[size_field_offset(slot.number) + 1] = static_cast<std::uint8_t>(size >> 8);
  }
  Catalogue found;
  if (read_catalogue(after, found) != DiskCheck::kGameDisk ||
      std::memcmp(found.data(), expected.data(), kTrackDataSize) != 0) {
    Refusal refusal;
    refusal.kind = RefusalKind::kChangesCatalogue;
    refusal.image = image.index;
    victims_.push_back({refusal, sectors.pieces_of(kCatalogueBegin, kCatalogueEnd), -1, false});
  }

  CataloguedFileReader& after_reader = after_reader_;
  for (const Slot& slot : image.slots) {
    const int write = image.writes[static_cast<std::size_t>(slot.number)];
    Refusal refusal;
    refusal.path = slot.path;
    refusal.image = image.index;
    if (write >= 0) {
      const Write& written = writes_[static_cast<std::size_t>(write)];
      CatalogueEntry entry = slot.entry;
      entry.size = static_cast<int>(written.bytes.size());
      const FileRead read = after_reader.read(after, entry);
      if (read.state() == FileState::kIntact &&
          std::memcmp(after_reader.bytes(), written.bytes.data(), written.bytes.size()) == 0) {
        continue;
      }
      refusal.kind = RefusalKind::kReadsBackWrong;
      victims_.push_back({refusal, written.pieces, write, true});
      continue;
    }
    const FileRead before = reader_.read(disk_, slot.entry);
    const FileRead now = after_reader.read(after, slot.entry);
    if (before.written == now.written && before.readable == now.readable &&
        (!before.written || std::memcmp(reader_.bytes(), after_reader.bytes(),
                                        static_cast<std::size_t>(before.size)) == 0)) {
      continue;
    }
    refusal.kind = RefusalKind::kChangesFile;
    victims_.push_back({refusal, sectors.pieces_of(slot.begin(), slot.end()), -1, true});
  }
}

/// Refuses each write that lands on what reads back wrong as overwriting it, once, naming
/// the first few of its victims; a victim that no write lands on is refused itself. Linear
/// in the writes that land on each victim: victims are taken one at a time, and what a
/// write lands on is kept as merged pieces.
void Planner::blame() {
  if (victims_.empty()) return;
  std::vector<Footprint> footprints;  // of every write, by offset
  for (std::size_t w = 0; w < writes_.size(); ++w) {
    const int write = static_cast<int>(w);
    for (const Piece& piece : writes_[w].pieces) footprints.push_back({piece, write, false});
    for (const std::int64_t at : writes_[w].size_field)
      footprints.push_back({{at, 1}, write, true});
  }
  std::sort(footprints.begin(), footprints.end(),
            [](const Footprint& a, const Footprint& b) { return a.piece.offset < b.piece.offset; });

  struct Blame {
    std::vector<std::string> named;
    int files = 0;
    bool catalogue = false;
    std::vector<Piece> hits;
    std::size_t merged = 0;  // the size of `hits` when last merged
  };
  std::vector<Blame> blames(writes_.size());
  std::vector<std::size_t> last_victim(writes_.size(), victims_.size());
  std::vector<Refusal> refusals;
  for (std::size_t v = 0; v < victims_.size(); ++v) {
    const Victim& victim = victims_[v];
    bool blamed = false;
    for (const Piece& hit : victim.pieces) {
      // No footprint is longer than a sector.
      auto it = std::lower_bound(footprints.begin(), footprints.end(), hit.offset - kSectorSize,
                                 [](const Footprint& footprint, std::int64_t offset) {
                                   return footprint.piece.offset < offset;
                                 });
      for (; it != footprints.end() && it->piece.offset < hit.offset + hit.length; ++it) {
        if (it->write == victim.except || (it->size_field && !victim.size_fields) ||
            !overlap(it->piece, hit)) {
          continue;
        }
        blamed = true;
        Blame& blame = blames[static_cast<std::size_t>(it->write)];
        const std::int64_t from = std::max(it->piece.offset, hit.offset);
        const std::int64_t to =
            std::min(it->piece.offset + it->piece.length, hit.offset + hit.length);
        blame.hits.push_back({from, static_cast<int>(to - from)});
        if (blame.hits.size() > 2 * blame.merged + 16) {
          merge(blame.hits);
          blame.merged = blame.hits.size();
        }
        if (last_victim[static_cast<std::size_t>(it->write)] == v) continue;
        last_victim[static_cast<std::size_t>(it->write)] = v;
        if (victim.otherwise.kind == RefusalKind::kChangesCatalogue) {
          blame.catalogue = true;
          continue;
        }
        if (blame.named.size() < kOthersNamed) blame.named.push_back(victim.otherwise.path);
        ++blame.files;
      }
    }
    if (!blamed) refusals.push_back(victim.otherwise);
  }
  for (std::size_t w = 0; w < writes_.size(); ++w) {
    Blame& blame = blames[w];
    if (blame.files == 0 && !blame.catalogue) continue;
    const FileChange& change = plan_.changes[writes_[w].change];
    Refusal refusal;
    refusal.path = change.path;
    refusal.image = change.image;
    refusal.size = static_cast<std::uint64_t>(change.new_size);
    refusal.catalogue = blame.catalogue;
    name_others(blame.named, blame.files, refusal);
    refusal.overlap = covered(blame.hits);
    refusals.push_back(refusal);
  }
  std::stable_sort(refusals.begin(), refusals.end(), [](const Refusal& a, const Refusal& b) {
    return std::tie(a.image, a.path) < std::tie(b.image, b.path);
  });
  for (const Refusal& refusal : refusals) refuse(refusal);
}

void Planner::refuse(const Refusal& refusal) {
  // One refusal per file; one per rule for an image.
  const int rule = refusal.path.empty() ? static_cast<int>(refusal.kind) : -1;
  if (refused_.emplace(refusal.image, refusal.path, rule).second) {
    plan_.refusals.push_back(refusal);
  }
}

}  // namespace

InsertPlan plan_insert(const std::uint8_t* d88, std::size_t size, EditedFiles& edits,
                       const InsertOptions& options) {
  InsertPlan plan;
  Planner(d88, size, edits, options, plan).run();
  return plan;
}

}  // namespace talvenrode
