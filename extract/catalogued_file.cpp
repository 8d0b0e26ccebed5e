#include "extract/catalogued_file.h"

#include <algorithm>

#include "d88/d88_file.h"

namespace talvenrode {
namespace {

// 80 tracks of data; the most a catalogue entry can ask for is 0xFF00 + 0xFFFF bytes.
constexpr std::size_t kRunBufferSize = 80 * kTrackDataSize;

}  // namespace

CataloguedFileReader::CataloguedFileReader() : buffer_(kRunBufferSize) {}

FileRead CataloguedFileReader::read(d88::D88File& d88, const CatalogueEntry& entry) {
  const int wanted = entry.start_offset + entry.size;
  // A short read must leave zeros, not what an earlier file left in the buffer.
  std::fill_n(buffer_.data(), wanted, std::uint8_t{0});
  const int got = d88.read_sectors(entry.start_track, first_data_sector(entry.start_track),
                                   kDataSectors, buffer_.data(), wanted);
  offset_ = entry.start_offset;

  FileRead read;
  read.size = entry.size;
  read.written = got > 0;
  read.readable = std::clamp(got - entry.start_offset, 0, entry.size);
  return read;
}

}  // namespace talvenrode
