/*
 * Builds the XML text of a DAT from reference dumps by joining strings. `write_dat` writes the
 * header, then for each dump one game with its whole file and, if asked, its normalised images,
 * followed by a game for each disk's files. `rom` and `game` make the elements, and names pass
 * through `escaped` on the way. The output follows the order of the request and holds nothing but
 * what the request gives.
 */
#include "dat/dat_write.h"

namespace talvenrode {
namespace {

// Works one character at a time, so the "&" of a replacement is not itself replaced. The
// apostrophe can stay, as attributes here are written in double quotes.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string rom(const std::string& name, const Digest& digest, bool nodump = false) {
  std::string line =
      "\t\t<rom name=\"" + escaped(name) + "\" size=\"" + std::to_string(digest.size) + "\"";
  // The size is still written, as `read_dat` refuses a rom without one, but the hashes are left
  // out.
  if (nodump) return line + " status=\"nodump\"/>\n";
  line += " crc=\"" + crc32_text(digest.crc32) + "\"";
  if (digest.has_md5) line += " md5=\"" + hex_text(digest.md5.data(), digest.md5.size()) + "\"";
  if (digest.has_sha1) {
    line += " sha1=\"" + hex_text(digest.sha1.data(), digest.sha1.size()) + "\"";
  }
  return line + "/>\n";
}

// `roms` is finished markup and goes in as it is; only the name is escaped.
std::string game(const std::string& name, const std::string& roms) {
  return "\t<game name=\"" + escaped(name) + "\">\n\t\t<description>" + escaped(name) +
         "</description>\n" + roms + "\t</game>\n";
}

}  // namespace

std::string write_dat(const DatWriteRequest& request) {
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
      "<datafile>\n"
      "\t<header>\n"
      "\t\t<name>" +
      escaped(request.name) + "</name>\n\t\t<description>" + escaped(request.name) +
      "</description>\n\t\t<version>" + escaped(request.version) + "</version>\n\t\t<author>" +
      escaped(request.author) + "</author>\n\t</header>\n";
  for (const ReferenceDump& dump : request.dumps) {
    std::string roms = rom(dump.name, dump.identity.file);
    if (request.normalised) {
      for (const ImageIdentity& image : dump.identity.images) {
        if (!image.normalised_made) continue;
        roms += rom(dump.name + "#" + std::to_string(image.index) + ".normalised.d88",
                    image.normalised);
      }
    }
    text += game(dump.name, roms);
    if (!request.files) continue;
    for (const ImageIdentity& image : dump.identity.images) {
      // A disk without files gets no entry, so no <game> is written that lists nothing.
      if (!image.game_disk || image.files.empty()) continue;
      std::string files;
      for (const GameFileIdentity& file : image.files) {
        files += rom(file.path, file.digest, !file.written);
      }
      // The index and the word "files" keep this entry's name apart from that of the dump's own
      // entry.
      text += game(dump.name + "#" + std::to_string(image.index) + " files", files);
    }
  }
  return text + "</datafile>\n";
}

}  // namespace talvenrode
