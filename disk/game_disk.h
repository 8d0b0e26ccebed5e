#ifndef DISK_GAME_DISK_H
#define DISK_GAME_DISK_H

/// The model of a game disk
/// ========================
///
/// Built once per disk of the game, from its catalogue and the reader, it is the one
/// answer to "where does this disk's data lie, and what of it is whose":
///  - for every data sector (tracks 0..163, sectors 1..5) where its record lies, what its
///    header says (status, deleted mark, data length) and how much of it the file holds;
///  - for every used slot the pieces of sector data extraction takes its bytes from, in
///    order, what reading it gives (intact, partial, unreadable), its room (its size
///    rounded up to whole 256-byte units) and how far --grow lets it run where it lies;
///  - the catalogue's own pieces.
/// Every command reads the disk through it, so that list, extract, insert and the map
/// agree byte for byte. Which bytes are free, and whose the others are, is derived from it
/// (disk/disk_map.h).

#include <array>
#include <cstdint>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/geometry.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"

namespace talvenrode {

inline constexpr int kMaxFileSize = 0xFFFF;

/// How much of a catalogued file the disk gives.
enum class FileState {
  kIntact,      // every byte lies in sectors read whole
  kPartial,     // the file is written, but some of it lies beyond what could be read
  kUnreadable,  // nothing could be read: no file is written for the slot
};

/// What reading one catalogued file gives.
struct FileRead {
  int size = 0;          // the catalogue's size of the file, in bytes
  int readable = 0;      // bytes of the file that lie in sectors read whole
  bool written = false;  // whether extraction writes a file (something at all was read)

  FileState state() const {
    if (!written) return FileState::kUnreadable;
    return readable < size ? FileState::kPartial : FileState::kIntact;
  }
};

/// One data sector of a disk, as every read of the game's data finds it. Kept small, as
/// a model keeps one for each of 820 sectors of every disk.
class DataSector {
 public:
  DataSector() = default;
  /// `location` as the reader found the sector; `inside_image` whether the bytes a read
  /// takes from it are all its image's own.
  DataSector(const d88::SectorLocation& location, bool inside_image)
      : data_offset_(location.data_offset),
        length_(static_cast<std::uint16_t>(location.length)),
        present_(static_cast<std::uint16_t>(location.present)),
        density_(location.density),
        deleted_(location.deleted),
        status_(location.status),
        inside_image_(inside_image) {}

  bool found() const { return data_offset_ >= 0; }
  std::int64_t data_offset() const { return data_offset_; }
  int length() const { return length_; }    // its data-length field
  int present() const { return present_; }  // how many of those bytes the file holds
  std::uint8_t density() const { return density_; }
  std::uint8_t deleted() const { return deleted_; }
  std::uint8_t status() const { return status_; }
  bool inside_image() const { return inside_image_; }
  /// How many bytes a read of the game's data takes from it: its data, up to one
  /// sector's worth, as far as the file holds it.
  int readable() const { return found() ? std::min<int>(present_, kSectorSize) : 0; }
  bool whole() const { return readable() == kSectorSize; }
  /// Neither its status nor its deleted mark says anything is amiss.
  bool clean() const { return status_ == 0 && deleted_ == 0; }

 private:
  std::int64_t data_offset_ = -1;  // < 0: no such sector
  std::uint16_t length_ = 0;
  std::uint16_t present_ = 0;
  std::uint8_t density_ = 0, deleted_ = 0, status_ = 0;
  bool inside_image_ = false;
};

/// Bytes of one sector's data that a run takes, at `position` on the disk's line.
struct Piece {
  Position position = 0;
  std::int64_t file_offset = 0;
  int length = 0;
};

/// The pieces a model keeps of one slot, in order.
class Pieces {
 public:
  Pieces(const Piece* first, std::size_t count) : first_(first), count_(count) {}
  const Piece* begin() const { return first_; }
  const Piece* end() const { return first_ + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  const Piece* first_;
  std::size_t count_;
};

/// Why a run of bytes cannot be written where it lies.
enum class RunFault {
  kNone,
  kMissingSector,  // the disk has no such sector
  kShortSector,    // the sector holds fewer bytes than the run takes from it
  kOutsideImage,   // the sector's data lies outside the image's own bytes
};

/// Whether a run of bytes can be written where it lies, and if so where its bytes go.
struct RunCheck {
  RunFault fault = RunFault::kNone;
  int track = -1;  // the sector at fault
  int sector = -1;
  int holds = 0;              // kShortSector: the bytes it holds
  int other_image = -1;       // kOutsideImage: another image that lies where they do, if any
  int needed = 0;             // the bytes the run takes from it
  std::vector<Piece> pieces;  // where the run's bytes go, in order, when there is no fault

  bool ok() const { return fault == RunFault::kNone; }
};

/// A used slot of the catalogue.
struct SlotModel {
  int slot = 0;
  CatalogueEntry entry{};
  FileRead read;
  /// Where the bytes extraction takes from the disk lie (GameDisk::pieces), in the file's
  /// order. They cover its first `read.readable` bytes, and after them what a sector that
  /// came back short still gave; extraction writes zeros for the rest.
  std::uint32_t first_piece = 0;
  std::uint32_t piece_count = 0;
  int room = 0;       // its size rounded up to whole 256-byte units
  int grow_room = 0;  // the largest size --grow finds room for where it lies

  Position begin() const { return entry.begin(); }
  Position end() const { return entry.end(); }
};

class GameDisk {
 public:
  static constexpr int kTracks = kTrackCount;

  /// The model of image `image` of `d88`, a disk of the game, read through `d88`, whose
  /// current image stays what it was. Returns 0, or the reason a read of the D88 file
  /// failed.
  int build(d88::D88File& d88, const ImageInfo& image, const ImageBounds& bounds);

  int index() const { return index_; }
  int disk_number() const { return catalogue_.disk_number(); }
  const Catalogue& catalogue() const { return catalogue_; }

  /// Sector `r` (1..5) of track index `track` (0..163).
  const DataSector& sector(int track, int r) const {
    const std::size_t at =
        static_cast<std::size_t>(track) * kSectorsPerTrack + (r - kFirstDataSector);
    return at < sectors_.size() ? sectors_[at] : kNoSector;
  }
  /// The sector that holds `position`; null past the last track.
  const DataSector* sector_at(Position position) const;

  const std::vector<SlotModel>& slots() const { return slots_; }
  /// Where the bytes extraction takes for `slot`, one of slots(), lie.
  Pieces pieces(const SlotModel& slot) const {
    return {pieces_.data() + slot.first_piece, slot.piece_count};
  }
  /// The used slot `number`, or null.
  const SlotModel* slot(int number) const;
  /// Where the catalogue's 5120 bytes lie, in order.
  const std::vector<Piece>& catalogue_pieces() const { return catalogue_pieces_; }

  /// Whether `size` bytes written at `begin` (a file starting at `start_track`) can be,
  /// as a read of them takes them: every sector from sector 1 of the start track on up to
  /// the run's end is there and holds what the read takes of it, and the bytes written lie
  /// within the image's own bytes.
  RunCheck check_write(int start_track, Position begin, int size) const;

  /// The bytes of `slot`'s file as extraction writes them (`slot.entry.size` of them, zeros
  /// where the disk gives nothing), read through `d88`. False on a read error.
  bool read_file(d88::D88File& d88, const SlotModel& slot, std::uint8_t* out) const;
  /// The same bytes into `bytes`, resized to them, and `crc32`, their CRC-32: what list,
  /// diff and a patch's manifest say of a file. False on a read error.
  bool read_file(d88::D88File& d88, const SlotModel& slot, std::vector<std::uint8_t>& bytes,
                 std::uint32_t& crc32) const;

  /// Where the bytes of places [begin, end) lie, as far as the disk has them.
  std::vector<Piece> pieces_of(Position begin, Position end) const;
  /// Whether the `length` bytes at file offset `offset` are all the image's own.
  bool inside_image(std::int64_t offset, std::int64_t length) const {
    return bounds_.inside(index_, offset, length);
  }
  /// Where they lie within the image as far as its size goes, but another image lies
  /// there too (a negative size puts an image over an earlier one): that image; else -1.
  int shared_with(std::int64_t offset, std::int64_t length) const {
    return bounds_.shared_with(index_, offset, length);
  }

  /// Where the bytes from `from` on stop being bytes a file could be written to, looking
  /// no further than `to`: a sector that is missing, short or outside the image.
  Position first_unwritable(Position from, Position to) const;

 private:
  void read_slot(SlotModel& slot);
  void set_grow_rooms();

  int index_ = -1;
  Catalogue catalogue_;
  ImageBounds bounds_;
  static const DataSector kNoSector;
  /// By track and sector, up to the last track that has one: past it, none.
  std::vector<DataSector> sectors_;
  std::vector<SlotModel> slots_;                       // in slot order
  std::vector<Piece> pieces_;                          // of every slot, one after another
  std::array<std::int16_t, kSlotCount> slot_index_{};  // into slots_; -1: unused
  std::vector<Piece> catalogue_pieces_;
};

/// Whether every record a read of image `index`'s tracks walks, and all the data it holds,
/// lies within the image's own bytes (by `bounds`), so that no write to another image can
/// change what its reads find; the offsets of those records' headers go into `headers`, in
/// order, when given. The current image of `d88` stays what it was.
bool reads_only_its_own(d88::D88File& d88, const ImageBounds& bounds, int index,
                        std::vector<std::int64_t>* headers);

}  // namespace talvenrode

#endif  // DISK_GAME_DISK_H
