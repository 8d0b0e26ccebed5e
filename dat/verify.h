#ifndef DAT_VERIFY_H
#define DAT_VERIFY_H

/// What DAT files can tell of a dump
/// =================================
///
/// A dump is verified when an entry's whole file matches it, or when every image of it
/// matches a normalised identity of one entry and every such identity of that entry is
/// matched once: the dump then stores that entry's disks differently. Otherwise the
/// nearest answer the DATs allow: against entries of a disk's game files (as `dat
/// --files` writes them: roms named "000/FILE0000"), which files of each disk of the
/// game differ, or that all match and the disk differs outside them (with the dump's
/// damaged sectors); and the entries of the dump's size or name.
/// A rom matches when its size and every hash it carries are those of the identity; a rom
/// that carries no hash matches nothing, as it cannot say.

#include <cstdint>
#include <string>
#include <vector>

#include "dat/dat.h"
#include "identity/identities.h"

namespace talvenrode {

/// Which identities `dats` need of a dump: the hashes they carry, normalised images where
/// an entry carries one, game files where an entry lists them.
IdentityRequest identities_needed(const std::vector<Dat>& dats);

/// Whether a rom's name is that of a game file, as `dat --files` names them:
/// "000/FILE001A".
bool is_game_file_name(const std::string& name);

/// An entry of one of the DATs.
struct EntryRef {
  int dat = -1;  // -1: none
  int game = -1;
};

enum class Verdict {
  kWholeFile,          // an entry's whole file matches
  kStoredDifferently,  // its images are an entry's normalised images
  kNotVerified,
};

/// One side of a game file: the dump's or the entry's.
struct FileFigures {
  bool present = false;
  bool readable = true;  // the dump's: something of it can be read
  std::uint64_t size = 0;
  bool has_crc32 = false;
  std::uint32_t crc32 = 0;
};

struct FileMismatch {
  std::string name;  // the dump's path where it has the file ("000/FILE001A"), else the entry's
  FileFigures dump, entry;
};

/// What the DATs say of one image of a dump that is not verified: the normalised image of
/// an entry that it is, or else, of a disk of the game, how it differs from the entry of
/// its game files nearest to it.
struct DiskFinding {
  int image = 0;
  EntryRef same_as;                    // the entry with a normalised image that it is
  std::string same_as_rom;             // that image's rom
  EntryRef entry;                      // else the entry of its game files, if any
  std::vector<FileMismatch> files;     // in the dump's slot order, then the entry's order
  std::vector<DamagedSector> damaged;  // the dump's, when every file matches
  bool all_files_match() const { return files.empty(); }
  bool is_known() const { return same_as.dat >= 0; }
};

struct VerifyResult {
  Verdict verdict = Verdict::kNotVerified;
  EntryRef entry;                   // verified: the entry that matched
  std::vector<DiskFinding> disks;   // not verified: by image, those of which a DAT tells
  std::vector<EntryRef> same_size;  // not verified: entries of a whole file of its size
  std::vector<EntryRef> same_name;  // not verified: entries named as the dump is
  bool verified() const { return verdict != Verdict::kNotVerified; }
};

/// What `dats` say of the dump whose identities are `dump`, named `name` (its file name).
VerifyResult verify(const DumpIdentity& dump, const std::string& name,
                    const std::vector<Dat>& dats);

}  // namespace talvenrode

#endif  // DAT_VERIFY_H
