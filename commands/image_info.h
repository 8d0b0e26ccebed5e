#ifndef COMMANDS_IMAGE_INFO_H
#define COMMANDS_IMAGE_INFO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "d88/d88_file.h"
#include "disk/image_info.h"

namespace talvenrode::commands {

/// The most records the listing of one image gives, in all its tracks. Real disks hold a
/// few thousand; without a bound, crafted tracks that overlap would give 164 walks of
/// 65,535 records each.
inline constexpr int kMaxListedRecords = 65535;

/// The listing of image `image` of `shown` stopped after `records` records.
struct ListingCut {
  std::string shown;
  int image = 0;
  int records = kMaxListedRecords;
};

using ImageInfoProblem = std::variant<InputProblem, ListingCut>;

struct ImageInfoRequest {
  /// Read where it lies: a named source is always a path, "-" too (d88/file_check.h and
  /// D88Input's Reading::kBySeeking say what is refused).
  Source input;
  int image = -1;  // this image's tracks; every image's header when negative
  int track = -1;  // with an image: this track index's records (none outside 0..163)
};

/// A present track of an image: one whose track table entry is not 0.
struct TrackIds {
  int track = 0;
  std::int32_t offset = 0;                       // its track table entry
  std::vector<std::array<std::uint8_t, 4>> ids;  // each record's C, H, R, N, in storage order
};

struct ImageInfoResult {
  /// What reading met, in order: the notices of opening the D88 file, then those of the
  /// listing (a read that failed, after what was listed until then; the cut).
  Report<ImageInfoProblem> report;
  /// How many of report's notices were met opening the file, before anything was listed.
  std::size_t before_listing = 0;
  /// With no image asked for: each image's header, as the reader indexes them; `check` and
  /// `disk_number` are not looked at, as no catalogue is read.
  std::vector<ImageHeader> images;
  /// With an image and no track: its present tracks in order, bounded by
  /// kMaxListedRecords records in all.
  std::vector<TrackIds> tracks;
  /// With an image and a track: where the image starts in the file, and the track's
  /// records as the reader walks them (their offsets are in the file).
  std::int64_t image_offset = 0;
  std::vector<d88::RecordInfo> records;
};

/// What a D88 file holds, as d88info shows it: its images' headers, one image's tracks and
/// sector IDs, or one track's sector records.
ImageInfoResult image_info(const ImageInfoRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_IMAGE_INFO_H
