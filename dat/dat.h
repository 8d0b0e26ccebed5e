#ifndef DAT_DAT_H
#define DAT_DAT_H

/// DAT files: lists of known-good files
/// ====================================
///
/// ROM managers check files against DAT files, each a list of entries (games), each
/// entry a list of files (roms) with their name, size and hashes. Three forms are read:
///  - Logiqx XML: <datafile>, <header>, <game name> (or <machine name>), <rom name size
///    crc md5 sha1 status>;
///  - clrmamepro's text: `game ( name "..." rom ( name ... size ... crc ... ) )`, with
///    `machine` and `resource` blocks read as games, and the `clrmamepro` block's name;
///  - MAME's software lists: <softwarelist name>, <software name>, and each <rom name
///    size crc sha1 status> within its parts (a rom without a name, which continues the
///    one before it, is not a file of its own and is passed over).
/// A rom marked `nodump` (status="nodump", or `flags nodump` in the text form) is no
/// file anybody has, and is left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "identity/digest.h"

namespace talvenrode {

struct DatRom {
  std::string name;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc32;
  std::optional<std::array<std::uint8_t, 16>> md5;
  std::optional<std::array<std::uint8_t, 20>> sha1;
  int line = 0;  // where it is written
};

struct DatGame {
  std::string name;
  std::vector<DatRom> roms;
  int line = 0;
};

struct Dat {
  std::string name;  // the header's, or the software list's
  std::vector<DatGame> games;
};

struct DatRead {
  bool ok = false;
  Dat dat;
  int line = 0;        // where the fault lies
  std::string reason;  // why it cannot be read, as a message's end says it
};

/// Reads the DAT file whose bytes are `text`, in whichever of the three forms it is:
/// XML when its first character that is not white space is "<", else the text form.
DatRead read_dat(const std::string& text);

/// Whether a rom's name is that of an image's normalised form: it ends in
/// ".normalised.d88", as `dat --normalised` names them ("game.d88#0.normalised.d88").
bool is_normalised_name(const std::string& name);

/// Which hashes the roms of `dats` carry, so that only those are taken of a dump.
HashChoice hashes_carried(const std::vector<Dat>& dats);

}  // namespace talvenrode

#endif  // DAT_DAT_H
