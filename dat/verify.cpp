/*
 * Compares a dump's identities with DAT entries, from the strongest answer to the weakest.
 * `verify` looks through all DATs for a matching whole file, then for an entry whose normalised
 * images are the dump's, and only when both fail gathers findings for each disk and the entries of
 * like size or name. The test of a single rom is `matches` throughout. The identities should be
 * made as `identities_needed` asks, because a rom whose md5 or sha1 was not taken of the dump
 * cannot match.
 */
#include "dat/verify.h"

#include <algorithm>
#include <cstring>

#include "disk/layout.h"

namespace talvenrode {
namespace {

bool matches(const DatRom& rom, const Digest& digest) {
  if (rom.size != digest.size) return false;
  if (!rom.crc32 && !rom.md5 && !rom.sha1) return false;
  if (rom.crc32 && *rom.crc32 != digest.crc32) return false;
  // A hash the rom carries but the digest lacks counts as a difference, so a match never rests on
  // fewer hashes than the rom gives.
  if (rom.md5 && (!digest.has_md5 || *rom.md5 != digest.md5)) return false;
  if (rom.sha1 && (!digest.has_sha1 || *rom.sha1 != digest.sha1)) return false;
  return true;
}

bool is_whole_file(const DatRom& rom) {
  return !is_normalised_name(rom.name) && !is_game_file_name(rom.name);
}

/// Whether every rom of `game` names a game file (and it has one).
bool lists_game_files(const DatGame& game) {
  return !game.roms.empty() &&
         std::all_of(game.roms.begin(), game.roms.end(),
                     [](const DatRom& rom) { return is_game_file_name(rom.name); });
}

/// "FILE001A" of "000/FILE001A".
std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The disk number a game file's name gives: FILE + (number - 1) + three hex digits.
int disk_number_of(const std::string& path) {
  const std::string name = file_name_of(path);
  // For "FILE201A" the last three digits are "01A" and the "2" between gives disk 3. The name must
  // have the form of a game file: `substr` throws on one shorter than four characters.
  // `disk_findings` therefore asks `lists_game_files` first.
  return std::atoi(name.substr(4, name.size() - 7).c_str()) + 1;
}

// Goes through every entry in the order of the DATs and cannot be stopped early. A visitor that
// wants the first hit must itself ignore the later calls.
template <typename Visit>
void each_game(const std::vector<Dat>& dats, Visit visit) {
  for (std::size_t d = 0; d < dats.size(); ++d) {
    for (std::size_t g = 0; g < dats[d].games.size(); ++g) {
      visit(EntryRef{static_cast<int>(d), static_cast<int>(g)}, dats[d].games[g]);
    }
  }
}

/// Whether the dump's images are each one of `game`'s normalised images, each once.
bool images_match(const DumpIdentity& dump, const DatGame& game) {
  // The normalised roms not yet claimed by an image. Each match removes one, so two identical
  // images need two roms, and with the counts equal at the start none is left over at the end.
  std::vector<const DatRom*> left;
  for (const DatRom& rom : game.roms) {
    if (is_normalised_name(rom.name)) left.push_back(&rom);
  }
  if (left.empty() || left.size() != dump.images.size()) return false;
  for (const ImageIdentity& image : dump.images) {
    if (!image.normalised_made) return false;
    const auto found = std::find_if(left.begin(), left.end(), [&image](const DatRom* rom) {
      return matches(*rom, image.normalised);
    });
    if (found == left.end()) return false;
    left.erase(found);
  }
  return true;
}

FileFigures dump_side(const GameFileIdentity& file) {
  // The CRC is marked as present only if something of the file could be read, so that no figure is
  // given for an unreadable file.
  return {true, file.written, file.digest.size, file.written, file.digest.crc32};
}

FileFigures entry_side(const DatRom& rom) {
  return {true, true, rom.size, rom.crc32.has_value(), rom.crc32.value_or(0)};
}

/// The game files of `image` against those `game` lists, paired by their file names.
std::vector<FileMismatch> compare_files(const ImageIdentity& image, const DatGame& game,
                                        int& matched) {
  std::vector<FileMismatch> mismatches;
  // Marks the roms already paired, so that a file name listed twice is paired twice, in order.
  // Those still unmarked at the end are files the dump lacks.
  std::vector<bool> seen(game.roms.size(), false);
  matched = 0;
  for (const GameFileIdentity& file : image.files) {
    const std::string name = file_name_of(file.path);
    // Only the part after the slash is compared, so the same disk pairs up even where it has
    // another image directory in the dump than in the entry.
    std::size_t at = 0;
    while (at < game.roms.size() && (seen[at] || file_name_of(game.roms[at].name) != name)) ++at;
    if (at == game.roms.size()) {
      // A file nothing of which can be read is one a DAT of the good dump leaves out.
      if (file.written) mismatches.push_back({file.path, dump_side(file), {}});
      continue;
    }
    seen[at] = true;
    // An unreadable file that the entry lists is reported as a mismatch, whatever its digest
    // holds.
    if (file.written && matches(game.roms[at], file.digest)) {
      ++matched;
      continue;
    }
    mismatches.push_back({file.path, dump_side(file), entry_side(game.roms[at])});
  }
  for (std::size_t at = 0; at < game.roms.size(); ++at) {
    if (!seen[at]) mismatches.push_back({game.roms[at].name, {}, entry_side(game.roms[at])});
  }
  return mismatches;
}

/// Each disk of the game of the dump against the entry of its number's files that
/// matches most of them.
std::vector<DiskFinding> disk_findings(const DumpIdentity& dump, const std::vector<Dat>& dats) {
  std::vector<DiskFinding> findings;
  for (const ImageIdentity& image : dump.images) {
    DiskFinding known;
    known.image = image.index;
    each_game(dats, [&](EntryRef ref, const DatGame& game) {
      // The first entry found is kept. An image with no normalised form cannot be known this way
      // and goes on to the comparison of its files.
      if (known.is_known() || !image.normalised_made) return;
      for (const DatRom& rom : game.roms) {
        if (is_normalised_name(rom.name) && matches(rom, image.normalised)) {
          known.same_as = ref;
          known.same_as_rom = rom.name;
          return;
        }
      }
    });
    if (known.is_known()) {
      findings.push_back(std::move(known));
      continue;
    }
    if (!image.game_disk) continue;
    DiskFinding best;
    // Below zero, so that an entry of this disk with no matching file at all is still taken as the
    // nearest.
    int best_matched = -1;
    each_game(dats, [&](EntryRef ref, const DatGame& game) {
      if (!lists_game_files(game) || disk_number_of(game.roms.front().name) != image.disk_number) {
        return;
      }
      int matched = 0;
      std::vector<FileMismatch> files = compare_files(image, game, matched);
      // Only a better count replaces the best, so the earlier entry wins a tie: with 3, 5 and 5
      // files matching, the second entry is kept.
      if (matched <= best_matched) return;
      best_matched = matched;
      best.image = image.index;
      best.entry = ref;
      best.files = std::move(files);
    });
    // No DAT lists files for this disk number, so nothing is said of the image.
    if (best_matched < 0) continue;
    // Damaged sectors are passed on only where they can explain the difference, namely when no
    // file differs.
    if (best.all_files_match()) best.damaged = image.damaged;
    findings.push_back(std::move(best));
  }
  return findings;
}

}  // namespace

bool is_game_file_name(const std::string& name) {
  return is_output_path(name, Layout::kImageDirectories);
}

IdentityRequest identities_needed(const std::vector<Dat>& dats) {
  IdentityRequest request;
  request.hashes = hashes_carried(dats);
  for (const Dat& dat : dats) {
    for (const DatGame& game : dat.games) {
      for (const DatRom& rom : game.roms) {
        // The flags only ever go from false to true, so a single rom of a kind anywhere in the
        // DATs asks for that identity.
        request.normalised = request.normalised || is_normalised_name(rom.name);
        request.files = request.files || is_game_file_name(rom.name);
      }
    }
  }
  return request;
}

VerifyResult verify(const DumpIdentity& dump, const std::string& name,
                    const std::vector<Dat>& dats) {
  VerifyResult result;
  // This pass covers all DATs before the next begins, so a whole-file match in the last DAT
  // outranks a normalised match in the first.
  each_game(dats, [&](EntryRef ref, const DatGame& game) {
    if (result.verified()) return;
    for (const DatRom& rom : game.roms) {
      if (is_whole_file(rom) && matches(rom, dump.file)) {
        result.verdict = Verdict::kWholeFile;
        result.entry = ref;
        return;
      }
    }
  });
  if (result.verified()) return result;
  each_game(dats, [&](EntryRef ref, const DatGame& game) {
    if (!result.verified() && images_match(dump, game)) {
      result.verdict = Verdict::kStoredDifferently;
      result.entry = ref;
    }
  });
  if (result.verified()) return result;
  result.disks = disk_findings(dump, dats);
  each_game(dats, [&](EntryRef ref, const DatGame& game) {
    // Gathered over all roms before anything is pushed, so an entry appears at most once in each
    // list. An entry can be in both. The game's own name counts as well as its roms' names.
    bool size = false, named = game.name == name;
    for (const DatRom& rom : game.roms) {
      if (!is_whole_file(rom)) continue;
      size = size || rom.size == dump.file.size;
      named = named || rom.name == name;
    }
    if (size) result.same_size.push_back(ref);
    if (named) result.same_name.push_back(ref);
  });
  return result;
}

}  // namespace talvenrode
