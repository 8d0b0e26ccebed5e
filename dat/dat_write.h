#ifndef DAT_DAT_WRITE_H
#define DAT_DAT_WRITE_H

#include <string>
#include <vector>

#include "identity/identities.h"

namespace talvenrode {

/// A reference dump: its file name, and its identities with MD5 and SHA-1, with the
/// normalised and game-file identities where the DAT is to carry them.
struct ReferenceDump {
  std::string name;
  DumpIdentity identity;
};

struct DatWriteRequest {
  std::string name;     // the header's name and description
  std::string version;  // the header's version
  std::string author;   // the header's author
  bool normalised = false;
  bool files = false;
  std::vector<ReferenceDump> dumps;
};

/// A Logiqx XML DAT of `request.dumps`, valid against the Logiqx datafile DTD: one <game>
/// a dump with its whole file as a <rom>; with `normalised`, each image's normalised form
/// as a <rom> of its own too ("game.d88#0.normalised.d88"); with `files`, a <game> for
/// each disk of the game ("game.d88#0 files") whose <rom>s are its game files
/// ("000/FILE0000"), one nothing of which can be read marked nodump. The same dumps give
/// the same bytes.
std::string write_dat(const DatWriteRequest& request);

}  // namespace talvenrode

#endif  // DAT_DAT_WRITE_H
