/*
 * Digests a dump at three levels: the whole buffer, each image's normalised form, and the bytes of
 * the files on a game disk. The buffer comes first, and when nothing else is requested no D88
 * parsing is done. Otherwise one D88File is shared by the steps of the image loop, and the first
 * error a step returns ends the loop, leaving the images finished before it.
 */
#include "identity/identities.h"

#include "d88/d88_file.h"
#include "disk/game_disk.h"
#include "disk/image_bounds.h"
#include "disk/image_info.h"
#include "disk/layout.h"

namespace talvenrode {
namespace {

int identify_files(d88::D88File& d88, const ImageInfo& info, const ImageBounds& bounds,
                   HashChoice hashes, ImageIdentity& identity) {
  GameDisk disk;
  if (const int error = disk.build(d88, info, bounds)) return error;
  std::vector<std::uint8_t> bytes;
  for (const SlotModel& slot : disk.slots()) {
    GameFileIdentity file;
    file.slot = slot.slot;
    file.path = output_path(Layout::kImageDirectories, info.index, disk.disk_number(), slot.slot);
    file.written = slot.read.written;
    bytes.resize(static_cast<std::size_t>(slot.entry.size));
    if (!disk.read_file(d88, slot, bytes.data())) return d88.error();
    file.digest = digest_of(bytes.data(), bytes.size(), hashes);
    identity.files.push_back(std::move(file));
  }
  for (int t = 0; t < kTrackCount; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      // A sector that was not found is left out, so the list holds only sectors that have a status
      // and mark to report.
      if (sector.found() && !sector.clean()) {
        identity.damaged.push_back({t, r, sector.status(), sector.deleted()});
      }
    }
  }
  return 0;
}

}  // namespace

DumpIdentity identify(const std::uint8_t* data, std::size_t size, const IdentityRequest& request) {
  DumpIdentity dump;
  dump.file = digest_of(data, size, request.hashes);
  if (!request.normalised && !request.files) return dump;
  d88::D88File d88;
  d88.open_memory(data, size);
  const ImageBounds bounds(d88);
  std::vector<std::uint8_t> canonical;
  for (int i = 0; i < d88.image_count(); ++i) {
    ImageIdentity identity;
    identity.index = i;
    ImageInfo info;
    if (const int error = read_image(d88, i, info)) {
      dump.error = error;
      return dump;
    }
    identity.game_disk = info.is_game_disk();
    identity.disk_number = info.disk_number;
    // kTooLarge is no error here: normalised_made stays false and the image is still listed.
    if (request.normalised && canonical_image(d88, i, canonical) == CanonicalResult::kMade) {
      identity.normalised_made = true;
      identity.normalised = digest_of(canonical.data(), canonical.size(), request.hashes);
    }
    if (request.files && info.is_game_disk()) {
      // On an error this image is dropped whole, with the files already digested, since it joins
      // dump.images only after this step.
      if (const int error = identify_files(d88, info, bounds, request.hashes, identity)) {
        dump.error = error;
        return dump;
      }
    }
    dump.images.push_back(std::move(identity));
  }
  if (d88.error() != 0) dump.error = d88.error();
  return dump;
}

}  // namespace talvenrode
