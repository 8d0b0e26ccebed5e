/*
 * Renders a MapDocument as terminal text, with or without colour. map_text calls image_text for
 * each disk, which works out the units and looks once and then joins the grid, legend, free space,
 * file table, damage, overlaps and comparison; the last four are empty when they have nothing to
 * say. Colour goes through Painter, which remembers the rendition in force, so a line must be
 * finished with end before it is stored. The wording of free space and file notes is shared with
 * the SVG renderer.
 */
#include "view/map_text.h"

#include <cstdio>
#include <vector>

#include "d88/names.h"
#include "view/numbers.h"
#include "view/style.h"

namespace talvenrode::view {
namespace {

/// Writes marks in their colours, changing the terminal's rendition only where it changes.
class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}

  // Three marks in a row with one rendition cost one escape sequence, not three. A new sequence is
  // written without a reset before it, and terminals add such codes up, so an attribute it does
  // not name carries over from the last one.
  void put(char mark, const char* sgr, std::string& line) {
    if (colour_ && current_ != sgr) {
      line += "\x1b[";
      line += sgr;
      line += 'm';
      current_ = sgr;
    }
    line += mark;
  }
  // The reset comes first, so that a gap or a word after a mark does not take on its colour.
  void plain(const std::string& text, std::string& line) {
    end(line);
    line += text;
  }
  /// Back to the terminal's own rendition, as every line ends.
  void end(std::string& line) {
    // An empty current_ stands for the terminal's own rendition. Without colour it is never set,
    // so no escape is written; clearing it lets grid use one painter for all its lines.
    if (colour_ && !current_.empty()) line += "\x1b[0m";
    current_.clear();
  }

 private:
  bool colour_;
  std::string current_;
};

// Groups the digits, unlike the function of this name in map_svg.cpp; track and sector numbers use
// std::to_string instead. The value must not be negative, as the cast would turn it into a huge
// one.
std::string number(int value) { return talvenrode::grouped(static_cast<std::uint64_t>(value)); }

std::string range(int first, int last) {
  return first == last ? "byte " + number(first) : "bytes " + number(first) + "-" + number(last);
}

/// `items` joined by ", " after `head`, which takes `head_width` columns, in lines of at
/// most 80 columns, those after the first indented.
std::string wrapped(const std::string& head, std::size_t head_width,
                    const std::vector<std::string>& items) {
  // The width comes in separately because head may hold escape sequences, which have bytes but
  // take no columns.
  std::string text = head;
  std::size_t width = head_width;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The 1 is the space before the item, and the item's comma is already in its size. At width 70
    // an item of 9 just fits in 80, and one of 10 starts a new line. The first item stays beside
    // the head whatever its length.
    if (i > 0 && width + 1 + item.size() > static_cast<std::size_t>(kTerminalColumns)) {
      text += "\n    ";
      width = 4;
    } else if (i > 0) {
      text += ' ';
      ++width;
    }
    text += item;
    width += item.size();
  }
  return text + "\n";
}

std::string grid(const MapImage& image, const std::vector<Unit>& units,
                 const std::vector<Swatch>& looks, bool colour) {
  std::string text = "track  R1   R2   R3   R4   R5\n";
  Painter painter(colour);
  // Runs through all the units across tracks and sectors, so units must hold four for every
  // sector, in the order of these loops; one missing would shift every later mark.
  std::size_t next = 0;
  for (int t = 0; t <= image.last_track; ++t) {
    char label[16];
    std::snprintf(label, sizeof label, "%5d  ", t);
    std::string line = label;
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      for (int u = 0; u < kUnitsPerSector && next < units.size(); ++u, ++next) {
        const Swatch& swatch = unit_swatch(units[next], looks);
        painter.put(swatch.mark, swatch.sgr, line);
      }
      // The damage mark takes the column of the gap after the sector, so the columns stay in line
      // with the heading. After R5 there is no gap, and a damaged sector makes the line one column
      // longer.
      if (image.sector(t, r).damaged()) {
        painter.put(kDamageMark, kDamageSgr, line);
      } else if (r < kLastDataSector) {
        painter.plain(" ", line);
      }
    }
    painter.end(line);
    text += line + "\n";
  }
  return text;
}

std::string legend(bool colour) {
  Painter painter(colour);
  std::string line;
  for (const Owner owner :
       {Owner::kFree, Owner::kData, Owner::kCatalogue, Owner::kOverlap, Owner::kMissing}) {
    const Swatch& swatch = owner_swatch(owner);
    painter.put(swatch.mark, swatch.sgr, line);
    painter.plain(std::string(" ") + owner_name(owner) + "  ", line);
  }
  painter.put(kDamageMark, kDamageSgr, line);
  painter.plain(" damaged sector", line);
  painter.end(line);
  return line + "\n";
}

std::string file_table(const MapImage& image, const std::vector<Swatch>& looks, bool colour) {
  if (image.files.empty()) return "";
  std::string text = "mark  name        slot  track  offset    size    room  --grow\n";
  for (const MapFile& file : image.files) {
    const Swatch& look = looks[static_cast<std::size_t>(file.slot)];
    Painter painter(colour);
    std::string line = "   ";
    painter.put(look.mark, look.sgr, line);
    // The colour ends before the row is added, and the row is formatted on its own, so that escape
    // bytes do not count towards the column widths.
    painter.end(line);
    char row[96];
    // The row takes 55 characters while each value fits its width. A longer value pushes the rest
    // to the right, and snprintf cuts the row at 95 rather than write past the buffer.
    std::snprintf(row, sizeof row, "  %-10s  %4d  %5d  %6s  %6s  %6s  %6s", file.name.c_str(),
                  file.slot, file.entry.start_track, number(file.entry.start_offset).c_str(),
                  number(file.entry.size).c_str(), number(file.room).c_str(),
                  number(file.grow_room).c_str());
    text += line + row + "\n";
  }
  return text;
}

std::string damage(const MapImage& image, bool colour) {
  std::string text;
  for (const MapSector& sector : image.sectors) {
    if (!sector.damaged()) continue;
    Painter painter(colour);
    std::string line;
    painter.put(kDamageMark, kDamageSgr, line);
    painter.end(line);
    line += " track " + std::to_string(sector.track) + " sector " + std::to_string(sector.sector) +
            ": status " + byte_hex(sector.status) + ", deleted mark " + byte_hex(sector.deleted);
    text += line + "\n";
  }
  return text;
}

std::string overlaps(const MapImage& image, bool colour) {
  std::string text;
  const Swatch& swatch = owner_swatch(Owner::kOverlap);
  // Works on whole tiles and not on units, so an overlap that crosses a unit edge is told once,
  // with its full range within the sector.
  for (const Tile& tile : image.tiles) {
    if (tile.owner != Owner::kOverlap) continue;
    std::vector<std::string> owners;
    for (const int slot : tile.slots) owners.push_back(image.file(slot)->name);
    if (tile.catalogue) owners.push_back(catalogue_word(image, tile));
    Painter painter(colour);
    std::string mark;
    painter.put(swatch.mark, swatch.sgr, mark);
    painter.end(mark);
    const std::string head = " track " + std::to_string(tile.track) + " sector " +
                             std::to_string(tile.sector) + " " +
                             range(tile.offset, tile.offset + tile.length - 1) + ": ";
    // The mark counts as one column, however many escape bytes surround it.
    text += wrapped(mark + head, 1 + head.size(), owners);
  }
  return text;
}

std::string place(const CatalogueEntry& entry) {
  return "track " + std::to_string(entry.start_track) + " offset " + number(entry.start_offset);
}

/// The units that differ from the map compared with, in rows of the tracks that have any,
/// each with its mark now, and the files that differ.
std::string comparison(const MapImage& image, const std::string& against,
                       const std::vector<Unit>& units, const std::vector<Swatch>& looks,
                       bool colour) {
  const Comparison& compared = image.against;
  if (!compared.made) return "";
  std::string text = "against " + against + ": " +
                     talvenrode::counted(static_cast<std::uint64_t>(compared.count), "unit differs",
                                         "units differ") +
                     (compared.count > 0 ? ", with their marks now:\n" : "\n");
  if (compared.count > 0) text += "track  R1   R2   R3   R4   R5\n";
  // Each step takes one track, 5 * 4 = 20 units, and compared.units is read by the same index, so
  // units must be complete and in order.
  for (std::size_t first = 0; first < units.size(); first += kSectorsPerTrack * kUnitsPerSector) {
    // Stays equal to first when nothing on the track differs, and the row is then skipped. If
    // units 2 and 9 differ, last is first + 10, and no blanks trail after the second mark.
    std::size_t last = first;  // past the last unit of the track that differs
    for (std::size_t u = first; u < first + kSectorsPerTrack * kUnitsPerSector && u < units.size();
         ++u) {
      if (compared.units[u]) last = u + 1;
    }
    if (last == first) continue;
    char label[16];
    std::snprintf(label, sizeof label, "%5d  ", units[first].track);
    std::string line = label;
    Painter painter(colour);
    for (std::size_t u = first; u < last; ++u) {
      // Puts in the gap before units 4, 8, 12 and 16, and a unit that is the same still gets its
      // blank, so that the marks stand under the R headings.
      if (u > first && (u - first) % kUnitsPerSector == 0) painter.plain(" ", line);
      if (compared.units[u]) {
        const Swatch& swatch = unit_swatch(units[u], looks);
        painter.put(swatch.mark, swatch.sgr, line);
      } else {
        painter.plain(" ", line);
      }
    }
    painter.end(line);
    text += line + "\n";
  }
  // The notes are printed even when the count of units is 0.
  for (const FileNote& note : compared.files) text += "  " + file_note_words(note) + "\n";
  return text;
}

std::string image_text(const MapImage& image, const std::string& against, bool colour) {
  const std::vector<Unit> units = units_of(image);
  const std::vector<Swatch> looks = file_looks(image);
  std::string text = "image " + std::to_string(image.index) + " " +
                     d88::quoted_name(image.name.c_str()) + "\n" + "disk " +
                     std::to_string(image.disk_number) + " of the game, " +
                     talvenrode::counted(image.files.size(), "file", "files") + ", tracks 0 to " +
                     std::to_string(image.last_track) + "\n";
  text += grid(image, units, looks, colour);
  text += legend(colour);
  text += free_space_words(image.free) + "\n";
  text += file_table(image, looks, colour);
  text += damage(image, colour);
  text += overlaps(image, colour);
  text += comparison(image, against, units, looks, colour);
  return text;
}

}  // namespace

// Kept apart from the tail because the SVG legend sets the two on separate lines, while
// free_space_words joins them with a comma.
std::string free_space_head(const FreeSpace& free) {
  if (free.bytes == 0) return "free for --relocate: none";
  return "free for --relocate: " +
         talvenrode::counted(static_cast<std::uint64_t>(free.bytes), "byte", "bytes");
}

std::string free_space_tail(const FreeSpace& free) {
  if (free.bytes == 0) return "";
  return "longest run " + number(free.longest) + " at track " + std::to_string(free.longest_track) +
         " offset " + number(free.longest_offset);
}

std::string free_space_words(const FreeSpace& free) {
  // At most 80 columns: 404,480 bytes free on 79 tracks at the most.
  if (free.bytes == 0) return free_space_head(free);
  return free_space_head(free) + ", " + free_space_tail(free);
}

std::string file_note_words(const FileNote& note) {
  // Each case reads only the entries that are filled: an added file has no `before`, and a removed
  // one no `now`.
  switch (note.change) {
    case FileChange::kChanged:
      // Sizes are given only when they differ, as an arrow between two equal numbers would tell
      // nothing.
      if (note.before.size == note.now.size) return note.name + " changed where it lies";
      return note.name + " changed where it lies, " + number(note.before.size) + " -> " +
             talvenrode::counted(static_cast<std::uint64_t>(note.now.size), "byte", "bytes");
    case FileChange::kMoved:
      return note.name + " moved from " + place(note.before) + " to " + place(note.now);
    case FileChange::kAdded:
      return note.name + " added at " + place(note.now);
    case FileChange::kRemoved:
      return note.name + " removed from " + place(note.before);
  }
  return note.name;
}

std::string map_text(const MapDocument& document, bool colour) {
  if (document.images.empty()) return document.shown + " holds no disk of the game\n";
  std::string text;
  for (const MapImage& image : document.images) {
    // Puts a blank line between disks but none before the first; image_text never returns an empty
    // string, so the test holds from the second disk on.
    if (!text.empty()) text += '\n';
    text += image_text(image, document.against_shown, colour);
  }
  return text;
}

}  // namespace talvenrode::view
