#ifndef EXTRACT_CATALOGUED_FILE_H
#define EXTRACT_CATALOGUED_FILE_H

#include <cstdint>
#include <vector>

#include "disk/catalogue.h"
#include "disk/game_disk.h"

namespace d88 {
class D88File;
}

namespace talvenrode {

/// Reads catalogued files of the current image of a disk, one at a time, the way every
/// command takes them: from sector 1 of the start track on, through the game's sector
/// range and on into the following tracks, into a buffer cleared first, so that where
/// the disk gives nothing the file holds zeros. List, extract and insert all read
/// through here, so they agree byte for byte.
class CataloguedFileReader {
 public:
  CataloguedFileReader();

  FileRead read(d88::D88File& d88, const CatalogueEntry& entry);

  /// The `size` bytes of the file last read: exactly what extraction writes.
  const std::uint8_t* bytes() const { return buffer_.data() + offset_; }

 private:
  std::vector<std::uint8_t> buffer_;  // the run of sectors from the start track on
  int offset_ = 0;                    // where the file starts in it
};

}  // namespace talvenrode

#endif  // EXTRACT_CATALOGUED_FILE_H
