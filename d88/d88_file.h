#ifndef D88_D88_FILE_H
#define D88_D88_FILE_H

/// D88 disk image files
/// ====================
///
/// A D88 file holds one or more floppy-disk images stored back to back: the first starts
/// at file offset 0, and each next one starts where the previous one's recorded disk
/// size says it ends. All multi-byte fields are little-endian.
///
/// Image header (688 bytes, at the start of every image):
///
///   0x00  17   disk name, NUL-terminated; bytes 0x00..0x0F are the name
///   0x11   9   reserved
///   0x1A   1   write-protect flag
///   0x1B   1   media type
///   0x1C   4   disk size: length of the whole image, header included (signed)
///   0x20 656   track table: 164 signed 32-bit offsets, counted from the start of the
///              image, of each track's first sector record; 0 means no such track
///
/// The position of an entry in the track table is the track index (0..163). Games
/// usually store track index 2 * cylinder + head.
///
/// A track is a run of sector records, each a 16-byte header followed directly by the
/// sector's data:
///
///   0x00   1   C: cylinder of the sector ID
///   0x01   1   H: head of the sector ID
///   0x02   1   R: record (sector) number
///   0x03   1   N: size code; the nominal sector length is 128 << N
///   0x04   2   number of sectors in this track
///   0x06   1   density
///   0x07   1   deleted-data mark
///   0x08   1   controller status
///   0x09   5   reserved
///   0x0E   2   data length: number of data bytes that follow this header
///
/// A sector read walks a track's records from the one its track-table entry points at,
/// counting them from 0, and stops at the first whose ID (C, H, R, N) is the one asked
/// for. It finds nothing when it meets a record whose sector count is 0 (before looking
/// at the ID), a header the file ends inside, or, after looking at record i, when i is
/// the count less one. A track whose entry is 0 or beyond the recorded disk size is not
/// walked; a negative entry is, from before the image, but never from before the file.
/// Counts go up to 65,535, so a walk past its 65,535th record could
/// be ended by no count at all: there every walk stops and finds nothing. No real disk
/// comes near that.
///
/// Nothing in a header is trusted: every offset and count read from the file is checked
/// before it steers a seek or an index.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "d88/byte_order.h"
#include "d88/file_source.h"
#include "d88/sector_id.h"

namespace d88 {

inline constexpr int kMaxImages = 64;
inline constexpr int kTrackCount = 164;
inline constexpr int kImageHeaderSize = 688;
inline constexpr int kRecordHeaderSize = 16;
inline constexpr int kNameLength = 16;
inline constexpr int kMaxSizeCode = 23;
/// The most records one walk over a track takes in.
inline constexpr int kMaxWalkRecords = 65535;

/// Where the data of a sector record lies in the file, and what its header says of it.
struct SectorLocation {
  std::int64_t data_offset = -1;  // file offset of the first data byte; < 0: no such sector
  int length = 0;                 // its data length field
  /// How many of those `length` bytes the file holds: fewer where the file ends first.
  int present = 0;
  std::uint8_t density = 0;  // the header's density, deleted-data mark and status bytes
  std::uint8_t deleted = 0;
  std::uint8_t status = 0;
  bool found() const { return data_offset >= 0; }
};

/// One record of a track as a listing walks it.
struct RecordInfo {
  std::int64_t offset = 0;  // file offset of its header
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  int count = 0;  // its sector-count field
  std::uint8_t density = 0, deleted = 0, status = 0;
  int length = 0;   // its data-length field
  int present = 0;  // how many of those bytes the file holds
};

class GroupWalk;
struct SectorWalks;

/// Read access to the images of one D88 file, one image current at a time.
/// Nothing here prints or throws; every operation answers through its return value.
class D88File {
 public:
  D88File();
  ~D88File();
  D88File(const D88File&) = delete;
  D88File& operator=(const D88File&) = delete;

  /// Reads the D88 file `file` (see platform/open_file.h) and indexes its images; true even
  /// when none is found. A null `file` is an open that failed, for the errno-style reason
  /// `error` (EINVAL where it is 0). A failed open leaves no file open and no image
  /// indexed; so does a read error while indexing.
  bool open(std::unique_ptr<RandomAccessFile> file, int error = 0);

  /// Opens the `size` bytes at `data` as a D88 file, as `open` opens one on disk. The
  /// caller keeps them alive and unchanged until the next open, or the end of this object.
  bool open_memory(const std::uint8_t* data, std::size_t size);

  /// Closes the file, if one is open, and forgets its images.
  void close();

  /// With a file open: from now on its first `size` bytes are read from `data`, the
  /// caller's copy of them (which stays alive until the next open or close), so that they
  /// are read from the file once. After the caller has changed the copy, forget_walks()
  /// makes sector reads find what it holds now.
  void read_start_from(const std::uint8_t* data, std::size_t size) {
    file_.read_start_from(data, size);
  }
  /// Forgets every walk kept, so that reads walk the bytes as they are now.
  void forget_walks();

  /// 0 while all is well. After a failed open, why it failed; after a read that failed for
  /// a reason other than the end of the file, the reason of the first such failure, until
  /// the next open. The values are errno values (see FileSource::error).
  int error() const { return file_.is_open() ? file_.error() : open_error_; }

  /// The size of the open file in bytes, or -1 where it has none that can be known.
  std::int64_t file_size() const { return file_.size(); }

  int image_count() const { return image_count_; }

  /// Makes image `index` current. With a file open, the previous image stops being
  /// current first, so a bad index leaves none current.
  bool select_image(int index);
  /// The current image, or -1.
  int current_image() const { return current_; }

  /// Name of the current image, at most 16 bytes; empty when none was selected.
  const char* image_name() const { return name_; }
  /// Media-type byte of the current image, or -1.
  int media_type() const { return media_type_; }
  /// Write-protect flag byte of the current image, or -1.
  int write_protect() const { return write_protect_; }

  /// Where the data of the sector `id` on track index `track` of the current image lies:
  /// the record that read_sector copies from, found by the same walk.
  SectorLocation locate_sector(int track, const SectorId& id);

  /// Copies at most `max_len` bytes of the sector `id` on track index `track` of the
  /// current image into `dest`; returns the number copied (0: none).
  int read_sector(int track, const SectorId& id, std::uint8_t* dest, int max_len);

  /// Reads `total` bytes from consecutive sectors, starting at `first` on track index
  /// `track` and stepping through `range`: after its last sector, the run goes on with its
  /// first on the next track index, on the other head (and after head 1 the next
  /// cylinder). Returns the sum of the whole chunks read, a chunk being one nominal sector
  /// length (128 << N) or what remains of `total`.
  int read_sectors(int track, SectorId first, const SectorRange& range, std::uint8_t* dest,
                   int total);

  /// The two reads above with the ID as four numbers, and the range as last set by
  /// set_sector_range (1..16 until then).
  int read_sector(int track, int c, int h, int r, int n, std::uint8_t* dest, int max_len) {
    return read_sector(track, SectorId{c, h, r, n}, dest, max_len);
  }
  int read_sectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int total) {
    return read_sectors(track, SectorId{c, h, r, n}, range_, dest, total);
  }
  void set_sector_range(int first, int last) { range_ = SectorRange{first, last}; }
  int first_sector() const { return range_.first; }
  int last_sector() const { return range_.last; }

  /// Reads up to `count` bytes of the file from `offset` on into `dest`, as they are (the
  /// data of a sector locate_sector found, say); returns how many arrived.
  std::size_t read_bytes(std::int64_t offset, std::uint8_t* dest, std::size_t count) {
    return file_.read_at(offset, dest, count);
  }

  /// Writes the ID (C, H, R, N) of each record of track index `track`, in storage order,
  /// as long as a whole 4-byte entry fits in `dest_len`; returns the bytes written. The
  /// walk is that of a sector read, except that a count of 0 does not end it.
  int list_sector_ids(int track, std::uint8_t* dest, int dest_len);

  /// The records of track index `track` as list_sector_ids walks them, at most
  /// `max_records` of them, into `dest`; returns how many.
  int list_records(int track, RecordInfo* dest, int max_records);

  /// Record headers read by sector walks and listings since the file was opened. Once
  /// walks have read many (see `share_walks_after`), they are answered from one reading of
  /// every record the track starts reach, and each such record counts once.
  std::uint64_t records_walked() const;

  /// After how many records read by walks of their own, walks are shared: from then on
  /// every walk of the file is answered from one reading of all the records its track
  /// starts reach. Real disks never come near the default; tests lower it.
  void share_walks_after(std::uint64_t records);

  // Read-only views of the index and the current image.
  std::int32_t image_offset(int index) const;
  /// The disk size recorded in image `index`'s header, or 0.
  std::int32_t recorded_size(int index) const;
  /// Where image `index` ends: its offset and its recorded size, a header at least. The
  /// one rule of how far an image goes; the file may be shorter.
  std::int64_t image_end(int index) const;
  /// Where the images end: the furthest image_end of them all.
  std::int64_t images_end() const;
  std::int32_t disk_size() const { return disk_size_; }
  std::int32_t image_base() const { return image_base_; }
  std::int32_t track_offset(int track) const;

 private:
  /// Closes the file and forgets all that was read from it.
  void forget_file();
  /// Indexes the file just opened, if it did open; false, with the file closed, when it
  /// did not or the indexing met a read error.
  bool index_opened(bool opened);
  void index_images();
  void clear_current_image();
  /// File offset at which track `track` of image `image` is walked, or -1 when it must not
  /// be: its entry is 0 or beyond the recorded disk size, or it would start before the file.
  std::int64_t track_start(int image, int track) const;
  /// Walks from `position` as far as a sector read could go, noting the first record of
  /// each R of the walk's group.
  void walk_group(std::int64_t position, GroupWalk& walk);
  /// Once walks have read enough records, builds the forest that shares them.
  void share_walks_if_due();
  SectorLocation location_of(std::int64_t data_offset, int length, std::uint8_t density,
                             std::uint8_t deleted, std::uint8_t status) const;
  int present_bytes(std::int64_t data_offset, int length) const;

  FileSource file_;
  std::unique_ptr<SectorWalks> walks_;
  int open_error_ = 0;
  std::uint64_t records_walked_ = 0;  // by walks of their own
  int image_count_ = 0;
  SectorRange range_;
  int current_ = -1;  // the current image, or -1
  std::int32_t image_offsets_[kMaxImages] = {};
  std::int32_t image_sizes_[kMaxImages] = {};  // as recorded in each header
  /// Every indexed image's track table, kTrackCount entries an image, for sharing walks.
  std::vector<std::int32_t> track_tables_;
  std::int32_t disk_size_ = 0;
  std::int32_t image_base_ = -1;
  std::int32_t track_offsets_[kTrackCount] = {};
  int media_type_ = -1;
  int write_protect_ = -1;
  char name_[kNameLength + 1] = {};
};

}  // namespace d88

#endif  // D88_D88_FILE_H
