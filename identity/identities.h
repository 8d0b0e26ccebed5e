#ifndef IDENTITY_IDENTITIES_H
#define IDENTITY_IDENTITIES_H

/// The three identities of a dump
/// ===============================
///
///  - the file: the size and hashes of the whole D88 file;
///  - each image, normalised: those of the image in its normalised form
///    (identity/canonical.h), the same for dumps that store the same disk differently;
///  - each game file of a disk of the game: those of its bytes as extraction writes them.
/// Each is a digest (identity/digest.h) that any DAT can carry as a <rom>. Only the
/// identities and hashes asked for are taken.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "identity/canonical.h"
#include "identity/digest.h"

namespace talvenrode {

struct IdentityRequest {
  HashChoice hashes;
  bool normalised = false;  // each image's normalised identity
  bool files = false;       // each game file's, with the disk's damaged sectors
};

struct GameFileIdentity {
  int slot = 0;
  std::string path;      // its output path, "000/FILE001A"
  bool written = false;  // extraction writes a file for it; else nothing of it can be read
  Digest digest;
};

/// A data sector of a disk of the game whose record says it is amiss.
struct DamagedSector {
  int track = 0;
  int sector = 0;
  std::uint8_t status = 0;
  std::uint8_t deleted = 0;
};

struct ImageIdentity {
  int index = 0;
  bool game_disk = false;
  int disk_number = 0;  // of a disk of the game
  /// With IdentityRequest::normalised: whether the form was made, and its digest.
  bool normalised_made = false;
  Digest normalised;
  /// With IdentityRequest::files, of a disk of the game: its files in slot order, and its
  /// data sectors whose status or deleted mark is set.
  std::vector<GameFileIdentity> files;
  std::vector<DamagedSector> damaged;
};

struct DumpIdentity {
  Digest file;
  std::vector<ImageIdentity> images;  // with normalised or files asked for
  int error = 0;                      // a read failed: the errno-style reason
};

/// The identities of the D88 file held in the `size` bytes at `data`.
DumpIdentity identify(const std::uint8_t* data, std::size_t size, const IdentityRequest& request);

}  // namespace talvenrode

#endif  // IDENTITY_IDENTITIES_H
