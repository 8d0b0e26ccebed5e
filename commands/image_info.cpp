#include "commands/image_info.h"

#include <algorithm>

#include "commands/d88_input.h"

namespace talvenrode::commands {
namespace {

InputProblem read_failure(const D88Input& input, int error) {
  return unreadable(input.shown(), error);
}

/// Every image's header; false, having said why, when a read failed.
bool read_headers(D88Input& input, ImageInfoResult& result) {
  d88::D88File& d88 = input.d88();
  for (int i = 0; i < d88.image_count(); ++i) {
    // An image whose header cannot be had gives what the reader holds then.
    d88.select_image(i);
    if (d88.error() != 0) {
      result.report.error(read_failure(input, d88.error()));
      return false;
    }
    ImageHeader header;
    header.index = i;
    header.offset = d88.image_offset(i);
    header.size = d88.disk_size();
    header.media_type = d88.media_type();
    header.write_protect = d88.write_protect();
    header.name = d88.image_name();
    result.images.push_back(std::move(header));
  }
  return true;
}

/// The present tracks of the current image, image `image`.
void read_tracks(D88Input& input, int image, ImageInfoResult& result) {
  d88::D88File& d88 = input.d88();
  // Room for one record more than may still be listed tells a track that is cut from one
  // that just fits.
  std::vector<std::uint8_t> ids(4 * static_cast<std::size_t>(kMaxListedRecords + 1));
  int left = kMaxListedRecords;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    if (d88.track_offset(t) == 0) continue;
    const int found = d88.list_sector_ids(t, ids.data(), 4 * (left + 1)) / 4;
    if (d88.error() != 0) {
      result.report.error(read_failure(input, d88.error()));
      return;
    }
    const int count = std::min(found, left);
    if (count > 0 || found == 0) {
      TrackIds track{t, d88.track_offset(t), {}};
      for (int i = 0; i < count; ++i) {
        const std::uint8_t* id = ids.data() + 4 * static_cast<std::size_t>(i);
        track.ids.push_back({id[0], id[1], id[2], id[3]});
      }
      result.tracks.push_back(std::move(track));
    }
    if (found > count) {
      result.report.warning(ListingCut{input.shown(), image, kMaxListedRecords});
      return;
    }
    left -= count;
  }
}

/// Track `track` of the current image. One track's walk is bounded by the reader, so its
/// listing needs no bound of its own.
void read_records(D88Input& input, int track, ImageInfoResult& result) {
  d88::D88File& d88 = input.d88();
  std::vector<d88::RecordInfo> records(d88::kMaxWalkRecords);
  const int count = d88.list_records(track, records.data(), d88::kMaxWalkRecords);
  if (d88.error() != 0) {
    result.report.error(read_failure(input, d88.error()));
    return;
  }
  records.resize(static_cast<std::size_t>(std::max(count, 0)));
  result.records = std::move(records);
}

}  // namespace

ImageInfoResult image_info(const ImageInfoRequest& request) {
  ImageInfoResult result;
  D88Input input(request.input);
  const bool opened = input.open(Reading::kBySeeking, result.report);
  result.before_listing = result.report.notices().size();
  if (!opened) return result;
  d88::D88File& d88 = input.d88();
  if (request.image < 0) {
    read_headers(input, result);
    return result;
  }
  if (!d88.select_image(request.image)) {
    if (d88.error() != 0) {
      result.report.error(read_failure(input, d88.error()));
    } else {
      result.report.error(no_such_image(input.shown(), request.image, d88.image_count()));
    }
    return result;
  }
  result.image_offset = d88.image_base();
  if (request.track >= 0) {
    read_records(input, request.track, result);
  } else {
    read_tracks(input, request.image, result);
  }
  return result;
}

}  // namespace talvenrode::commands
