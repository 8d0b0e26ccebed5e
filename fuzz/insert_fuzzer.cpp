// Fuzz target: insert, on a D88 file and edits of the files extracted from it
// (fuzz/insert_script.h gives the layout). Beyond what the sanitizers catch, an accepted
// insertion must give a D88 file of the same length that reads back right, as checked
// here apart from the library's own checks and its disk model:
// every file written extracts intact as written, every other used slot as before, the
// catalogues differ only in the entries written (the size of a file written where it lay,
// the place and size of one placed), and no byte changed outside the own bytes of the
// disks written to. A file placed lies on tracks 0 to 78, off the reserved tracks, in
// sectors without a status byte or deleted mark, in units that no entry claimed and that
// held one filler byte only.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/layout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/insert_script.h"
#include "insert/insert_plan.h"

namespace {

using fuzz::require;
using talvenrode::Catalogue;
using talvenrode::CatalogueEntry;
using talvenrode::DiskCheck;
using Bytes = std::vector<std::uint8_t>;

/// What extraction reads of a slot, the plain way and apart from the library's model: one
/// run of sector reads from sector 1 of its start track into a buffer of zeros.
struct PlainRead {
  bool written = false;
  int readable = 0;
  Bytes bytes;
  bool intact(int size) const { return written && readable == size; }
};

PlainRead plain_read(d88::D88File& d88, const CatalogueEntry& entry) {
  const int wanted = entry.start_offset + entry.size;
  Bytes run(static_cast<std::size_t>(wanted), 0);
  const int got =
      d88.read_sectors(entry.start_track, talvenrode::first_data_sector(entry.start_track),
                       talvenrode::kDataSectors, run.data(), wanted);
  PlainRead read;
  read.written = got > 0;
  read.readable = std::clamp(got - entry.start_offset, 0, entry.size);
  read.bytes.assign(run.begin() + entry.start_offset, run.end());
  return read;
}

/// Where extraction puts slot `slot` of image `image`, a disk of number `disk_number`.
std::string path_of(int image, int disk_number, int slot, bool flat) {
  const std::string name = talvenrode::output_name(disk_number, slot);
  return flat ? name : talvenrode::image_directory_name(image) + "/" + name;
}

/// What extraction gives for slot `slot` of image `image` of `d88`, and where it puts it;
/// nothing, at the path a slot of disk 1 would have, where there is no such file.
Bytes extracted(d88::D88File& d88, int image, int slot, bool flat, std::string& path) {
  Catalogue catalogue;
  const bool game =
      d88.select_image(image) && talvenrode::read_catalogue(d88, catalogue) == DiskCheck::kGameDisk;
  path = path_of(image, game ? catalogue.disk_number() : 1, slot, flat);
  if (!game || catalogue.entry(slot).size == 0) return {};
  PlainRead read = plain_read(d88, catalogue.entry(slot));
  if (!read.written) return {};
  return std::move(read.bytes);
}

void apply(fuzz::InsertEdit what, int value, Bytes& bytes) {
  switch (what) {
    case fuzz::InsertEdit::kResize: {
      const std::size_t old = bytes.size();
      bytes.resize(static_cast<std::size_t>(value));
      for (std::size_t i = old; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
      break;
    }
    case fuzz::InsertEdit::kFlip:
      if (bytes.empty()) bytes.push_back(0);
      bytes[static_cast<std::size_t>(value) % bytes.size()] ^= 0xFF;
      break;
    case fuzz::InsertEdit::kFill:
    case fuzz::InsertEdit::kEditCount:
      bytes.assign(static_cast<std::size_t>(value), static_cast<std::uint8_t>(value));
      break;
  }
}

talvenrode::MemoryEdits make_edits(d88::D88File& d88, const std::uint8_t* script,
                                   std::size_t length, bool flat) {
  talvenrode::MemoryEdits edits;
  for (std::size_t at = 0; length - at >= fuzz::kInsertEditSize; at += fuzz::kInsertEditSize) {
    const std::uint8_t* e = script + at;
    const int slot = (e[1] | e[2] << 8) % talvenrode::kSlotCount;
    const auto what = static_cast<fuzz::InsertEdit>(
        e[3] % static_cast<std::uint8_t>(fuzz::InsertEdit::kEditCount));
    std::string path;
    Bytes bytes = extracted(d88, e[0], slot, flat, path);
    const auto earlier = edits.files.find(path);
    if (earlier != edits.files.end()) bytes = earlier->second;
    apply(what, e[4] | e[5] << 8, bytes);
    edits.files[path] = bytes;
  }
  return edits;
}

/// The bytes of the D88 file each image claims: its header, and as much as its size says.
struct Extent {
  std::int64_t begin;
  std::int64_t end;
  std::int64_t own_begin;  // past its header
  std::int64_t own_end;    // as its size says
};

std::vector<Extent> extents_of(d88::D88File& d88) {
  std::vector<Extent> extents;
  for (int i = 0; i < d88.image_count(); ++i) {
    const std::int64_t offset = d88.image_offset(i);
    const std::int64_t size = d88.select_image(i) ? d88.disk_size() : 0;
    extents.push_back({offset, offset + std::max<std::int64_t>(size, d88::kImageHeaderSize),
                       offset + d88::kImageHeaderSize, offset + size});
  }
  return extents;
}

/// Every byte that changed lies in the own bytes of an image written to, and in no other
/// image's.
void check_changed_bytes(const Bytes& before, const Bytes& after,
                         const std::vector<Extent>& extents, const std::vector<bool>& written) {
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const auto at = static_cast<std::int64_t>(i);
    int owners = 0;
    bool own = false;
    for (std::size_t j = 0; j < extents.size(); ++j) {
      if (at >= extents[j].begin && at < extents[j].end) ++owners;
      if (written[j] && at >= extents[j].own_begin && at < extents[j].own_end) own = true;
    }
    require(own && owners == 1, "a byte changed outside the disks written to",
            "offset " + std::to_string(i));
  }
}

/// Where a file written now lies, as its change says.
using Places = std::map<std::string, talvenrode::FileChange>;

/// Whether the units a file was placed in were free before: no entry of `catalogue` claimed
/// a byte of them, the disk had them in sectors without a status byte or deleted mark,
/// and each held one filler byte only.
void check_placed(d88::D88File& before, const Catalogue& catalogue,
                  const talvenrode::FileChange& change, int reserved, const std::string& path) {
  const int units = (change.new_size + 255) / 256;
  const talvenrode::Position begin = talvenrode::position_of(change.track, change.offset);
  const talvenrode::Position end = begin + units * 256;
  require(talvenrode::track_of(end - 1) < talvenrode::kCatalogueTrack && change.track >= reserved,
          "a file was placed on a track not for placing", path);
  for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) {
    const CatalogueEntry entry = catalogue.entry(slot);
    require(entry.size == 0 || entry.end() <= begin || entry.begin() >= end,
            "a file was placed on bytes an entry claimed", path);
  }
  for (talvenrode::Position at = begin; at < end; at += 256) {
    const int track = talvenrode::track_of(at);
    const int r = talvenrode::sector_of(at);
    const d88::SectorLocation sector =
        before.locate_sector(track, talvenrode::data_sector(track, r));
    require(sector.found() && sector.status == 0 && sector.deleted == 0,
            "a file was placed in a damaged sector", path);
    std::uint8_t unit[256];
    const int offset = talvenrode::offset_in_sector(at);
    require(sector.present >= offset + 256 &&
                before.read_bytes(sector.data_offset + offset, unit, 256) == 256,
            "a file was placed where the disk had nothing", path);
    const std::uint8_t filler = unit[0];
    require((filler == 0x00 || filler == 0xE5 || filler == 0xFF) &&
                std::all_of(unit, unit + 256, [filler](std::uint8_t b) { return b == filler; }),
            "a file was placed on bytes that were not free", path);
  }
}

void check_image(d88::D88File& before, d88::D88File& after, int index, bool flat, int reserved,
                 const Places& places, const talvenrode::MemoryEdits& edits) {
  before.select_image(index);
  after.select_image(index);
  Catalogue old_catalogue;
  Catalogue new_catalogue;
  const DiskCheck was = talvenrode::read_catalogue(before, old_catalogue);
  const DiskCheck is = talvenrode::read_catalogue(after, new_catalogue);
  require(was == is, "an image changed whether it is a disk of the game", std::to_string(index));
  if (was != DiskCheck::kGameDisk) return;

  const Catalogue original = old_catalogue;  // becomes what the catalogue should be now
  for (int slot = 0; slot < talvenrode::kSlotCount; ++slot) {
    CatalogueEntry entry = old_catalogue.entry(slot);
    const int field = talvenrode::size_field_offset(slot);
    const std::string path = path_of(index, old_catalogue.disk_number(), slot, flat);
    const auto written = places.find(path);
    if (written != places.end()) {
      const talvenrode::FileChange& change = written->second;
      if (change.placement != talvenrode::Placement::kInPlace) {
        check_placed(before, original, change, reserved, path);
        std::uint8_t* place = old_catalogue.data() + talvenrode::entry_offset(slot);
        place[0] = change.track;
        place[1] = static_cast<std::uint8_t>(change.offset / 256);
        entry.start_track = change.track;
        entry.start_offset = change.offset;
      }
      std::uint8_t* size = old_catalogue.data() + field;
      size[0] = static_cast<std::uint8_t>(change.new_size);
      size[1] = static_cast<std::uint8_t>(change.new_size >> 8);
      entry.size = change.new_size;
      const PlainRead read = plain_read(after, entry);
      require(read.intact(entry.size) && read.bytes == edits.files.at(path),
              "a written file does not read back as written", path);
    } else if (entry.size != 0) {
      const PlainRead old_read = plain_read(before, entry);
      const PlainRead new_read = plain_read(after, entry);
      require(old_read.written == new_read.written && old_read.readable == new_read.readable &&
                  (!old_read.written || old_read.bytes == new_read.bytes),
              "a file not written reads otherwise than before", path);
    }
  }
  require(std::memcmp(old_catalogue.data(), new_catalogue.data(), talvenrode::kTrackDataSize) == 0,
          "a catalogue changed beyond the sizes written", std::to_string(index));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool grow = (data[0] & fuzz::kInsertGrow) != 0;
  const bool flat = (data[0] & fuzz::kInsertFlat) != 0;
  const int reserved = (data[0] & fuzz::kInsertReserve) != 0 ? fuzz::kInsertReservedTracks : 0;
  const std::size_t script_length = std::min<std::size_t>(data[1], size - 2);
  const Bytes input(data + 2 + script_length, data + size);

  d88::D88File before;
  before.open_memory(input.data(), input.size());
  talvenrode::MemoryEdits edits = make_edits(before, data + 2, script_length, flat);
  talvenrode::InsertOptions options;
  options.layout = flat ? talvenrode::Layout::kFlat : talvenrode::Layout::kImageDirectories;
  options.grow = grow;
  options.relocate = (data[0] & fuzz::kInsertRelocate) != 0;
  options.add = (data[0] & fuzz::kInsertAdd) != 0;
  for (int track = 0; track < reserved; ++track)
    options.reserved.set(static_cast<std::size_t>(track));
  Bytes output = input;  // the plan makes its changes here
  d88::D88File d88;
  d88.open_memory(output.data(), output.size());
  const talvenrode::InsertPlan plan = talvenrode::plan_insert(d88, output, edits, options);
  if (!plan.ok()) return 0;
  require(plan.input_error == 0, "reading memory failed");
  if (plan.changes.empty()) {
    require(output == input, "nothing changed, but the output is no copy");
    return 0;
  }

  Places places;
  std::vector<bool> written(static_cast<std::size_t>(before.image_count()), false);
  for (const talvenrode::FileChange& change : plan.changes) {
    const std::string path = change.path(options.layout);
    require(edits.files.count(path) == 1 &&
                edits.files.at(path).size() == static_cast<std::size_t>(change.new_size),
            "a change that is no edit", path);
    places[path] = change;
    written.at(static_cast<std::size_t>(change.image)) = true;
  }
  check_changed_bytes(input, output, extents_of(before), written);
  d88::D88File after;
  after.open_memory(output.data(), output.size());
  require(after.image_count() == before.image_count(), "the output has other images");
  for (int i = 0; i < before.image_count(); ++i) {
    check_image(before, after, i, flat, reserved, places, edits);
  }
  return 0;
}
