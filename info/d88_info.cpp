#include "info/d88_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/exit_status.h"
#include "cli/program_names.h"
#include "d88/d88_file.h"
#include "d88/names.h"

namespace d88info {
namespace {

constexpr const char* kProgramName = cli::kInfoProgram;
// The most records the listing of one image prints, in all its tracks. Real disks hold a
// few thousand; without a bound, crafted tracks that overlap would print 164 walks of
// 65,535 records each.
constexpr int kMaxListedRecords = 65535;

enum class Listing { kWhole, kCut, kReadError };

std::string hex_byte(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

/// Parses a whole decimal number in 0..999999; -1 for anything else.
int parse_index(const char* text) {
  if (*text == '\0' || std::strlen(text) > 6) return -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
  }
  return std::atoi(text);
}

bool list_images(d88::D88File& disk, std::ostream& out) {
  for (int i = 0; i < disk.image_count(); ++i) {
    disk.select_image(i);
    if (disk.error() != 0) return false;
    out << "image=" << i << " offset=" << disk.image_offset(i) << " size=" << disk.disk_size()
        << " media=0x" << hex_byte(static_cast<unsigned>(disk.media_type()))
        << " type=" << d88::media_type_name(disk.media_type())
        << " name=" << d88::quoted_name(disk.image_name()) << '\n';
  }
  return true;
}

void print_track(const d88::D88File& disk, int track, const std::uint8_t* ids, int count,
                 std::ostream& out) {
  out << "track=" << track << " offset=" << disk.track_offset(track) << " records=" << count
      << " ids=";
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* id = ids + 4 * static_cast<std::size_t>(i);
    out << (i == 0 ? "" : " ") << hex_byte(id[0]) << '/' << hex_byte(id[1]) << '/'
        << hex_byte(id[2]) << '/' << hex_byte(id[3]);
  }
  out << '\n';
}

Listing list_tracks(d88::D88File& disk, std::ostream& out) {
  // Room for one record more than may still be printed tells a track that is cut from
  // one that just fits.
  std::vector<std::uint8_t> ids(4 * static_cast<std::size_t>(kMaxListedRecords + 1));
  int left = kMaxListedRecords;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    if (disk.track_offset(t) == 0) continue;
    const int found = disk.list_sector_ids(t, ids.data(), 4 * (left + 1)) / 4;
    if (disk.error() != 0) return Listing::kReadError;
    const int count = std::min(found, left);
    if (count > 0 || found == 0) print_track(disk, t, ids.data(), count, out);
    if (found > count) return Listing::kCut;
    left -= count;
  }
  return Listing::kWhole;
}

int report_read_error(const d88::D88File& disk, const char* path, std::ostream& err) {
  err << kProgramName << ": cannot read " << path << ": " << std::strerror(disk.error()) << '\n';
  return cli::kExitError;
}

}  // namespace

int run_d88info(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc < 2 || argc > 3) {
    err << "Usage: " << kProgramName << " <d88file> [image]\n";
    return cli::kExitUsage;
  }
  const int index = argc == 3 ? parse_index(argv[2]) : -1;
  if (argc == 3 && index < 0) {
    err << kProgramName << ": not an image number: " << argv[2] << '\n';
    return cli::kExitUsage;
  }

  d88::D88File disk;
  if (!disk.open(argv[1])) {
    err << kProgramName << ": cannot open " << argv[1] << ": " << std::strerror(disk.error())
        << '\n';
    return cli::kExitError;
  }
  if (argc == 2)
    return list_images(disk, out) ? cli::kExitOk : report_read_error(disk, argv[1], err);
  if (!disk.select_image(index)) {
    if (disk.error() != 0) return report_read_error(disk, argv[1], err);
    err << kProgramName << ": " << argv[1] << " has no image " << index << " (it has "
        << disk.image_count() << ")\n";
    return cli::kExitError;
  }
  const Listing listing = list_tracks(disk, out);
  if (listing == Listing::kReadError) return report_read_error(disk, argv[1], err);
  if (listing == Listing::kCut) {
    err << kProgramName << ": warning: " << argv[1] << ": listing of image " << index
        << " cut off after " << kMaxListedRecords << " records\n";
  }
  return cli::kExitOk;
}

}  // namespace d88info
