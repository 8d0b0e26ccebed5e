/*
 * Draws a MapDocument as one SVG string, with a column for each disk. map_svg sizes the picture
 * and calls block for each image; block works out the units and looks once and hands them to grid
 * and legend, so that a file has the same mark in both. Positions in a block count from its own
 * corner, and translated groups move them into place. The heights are computed apart from the
 * drawing, so grid_height and legend_height must keep step with what grid and legend draw.
 */
#include "view/map_svg.h"

#include <algorithm>
#include <vector>

#include "view/map_text.h"
#include "view/numbers.h"
#include "view/style.h"

namespace talvenrode::view {
namespace {

constexpr int kMargin = 16;
constexpr int kCell = 10;        // a unit's square
constexpr int kPitch = 11;       // from one unit to the next, across and down
constexpr int kSectorGap = 5;    // between the units of two sectors
constexpr int kLabelWidth = 32;  // the track numbers left of the grid
constexpr int kGridTop = 56;
// The legend starts kLabelWidth in and its last column ends at 304, so it reaches 32 + 304 = 336;
// a wider table needs a wider block, or it runs into the next disk.
constexpr int kBlockWidth = 350;  // a disk's column, legend included
constexpr int kLine = 14;         // a legend line

// Coordinates and sizes go through this and not through grouped(), as a separator between the
// digits would spoil an attribute's value.
std::string number(int value) { return std::to_string(value); }

/// A count in the text the picture shows, grouped as all the toolkit's English is.
std::string grouped(int value) { return talvenrode::grouped(static_cast<std::uint64_t>(value)); }
std::string bytes(int value) {
  return talvenrode::counted(static_cast<std::uint64_t>(value), "byte", "bytes");
}

// `unit` is the place within the sector, 0 to 3. Sector 2, unit 1 lies at 32 + (4 + 1) * 11 + 5 =
// 92: five pitches, and one sector gap.
int unit_x(int sector, int unit) {
  return kLabelWidth + ((sector - kFirstDataSector) * kUnitsPerSector + unit) * kPitch +
         (sector - kFirstDataSector) * kSectorGap;
}
int row_y(int track) { return kGridTop + track * kPitch; }

// `text` is escaped here, so callers pass it plain. `attributes` goes in as it is, and must begin
// with a space and be well-formed markup.
std::string text_at(int x, int y, const std::string& attributes, const std::string& text) {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + attributes + ">" +
         xml_escaped(text) + "</text>\n";
}

/// What a run of a unit's bytes is, as its tooltip says it.
std::string run_owner(const MapImage& image, const Tile& run) {
  switch (run.owner) {
    case Owner::kFile: {
      // The lookup is dereferenced at once, so the slots of a file or overlap tile must all be in
      // image.files.
      const MapFile& file = *image.file(run.slots.front());
      return file.name + " (slot " + number(file.slot) + "), " + bytes(file.entry.size) +
             ", room " + grouped(file.room);
    }
    case Owner::kOverlap: {
      std::string owners;
      for (const int slot : run.slots) {
        owners += (owners.empty() ? "" : ", ") + image.file(slot)->name;
      }
      // The catalogue always brings its comma, which counts on at least one file having been named
      // before it.
      if (run.catalogue) owners += ", " + catalogue_word(image, run);
      return "overlap: " + owners;
    }
    case Owner::kCatalogue:
      return catalogue_word(image, run);
    case Owner::kMissing:
    case Owner::kFree:
    case Owner::kData:
      break;
  }
  return owner_name(run.owner);
}

// Gives plain text with line feeds, which grid escapes. Run offsets count from the start of the
// sector, not of the unit: in the unit at 256, the end of a 330-byte file reads 256-329.
std::string unit_title(const MapImage& image, const Unit& unit) {
  std::string title = "track " + number(unit.track) + " sector " + number(unit.sector) + " bytes " +
                      number(unit.offset) + "-" + number(unit.offset + kUnit - 1);
  for (const Tile& run : unit.runs) {
    title += "\n" + number(run.offset) + "-" + number(run.offset + run.length - 1) + ": " +
             run_owner(image, run);
  }
  const MapSector& sector = image.sector(unit.track, unit.sector);
  if (sector.damaged()) {
    title += "\ndamaged sector: status " + byte_hex(sector.status) + ", deleted mark " +
             byte_hex(sector.deleted);
  }
  return title;
}

// The tag is left open on purpose: grid goes on with a title inside the rectangle, while legend
// closes it at once with "/>".
std::string cell(int x, int y, const Swatch& swatch, const std::string& attributes) {
  std::string shape = "<rect" + attributes + " x=\"" + number(x) + "\" y=\"" + number(y) +
                      "\" width=\"" + number(kCell) + "\" height=\"" + number(kCell) +
                      "\" fill=\"" + swatch.fill + "\"";
  if (swatch.outlined) {
    shape += " stroke=\"#000000\" stroke-width=\"1\" stroke-dasharray=\"2 1\"";
  }
  return shape;
}

// The x given is the middle of the cell, so the mark sits right only inside a group with
// text-anchor "middle", which both callers provide. The mark passes through text_at, so one such
// as < is escaped.
std::string mark(int x, int y, const Swatch& swatch) {
  if (swatch.bare) return "";
  return text_at(x + kCell / 2, y + 8, std::string(" fill=\"") + swatch.ink + "\"",
                 std::string(1, swatch.mark));
}

/// The disk's grid: the units, their marks above them, and the outlines of damaged sectors.
std::string grid(const MapImage& image, const std::vector<Unit>& units,
                 const std::vector<Swatch>& looks) {
  // Shapes and marks are collected apart, because SVG paints in document order and the marks must
  // come after the rectangles they lie on.
  std::string shapes;
  std::string marks;
  for (const Unit& unit : units) {
    const int x = unit_x(unit.sector, unit.offset / kUnit);
    const int y = row_y(unit.track);
    const Swatch& swatch = unit_swatch(unit, looks);
    shapes += cell(x, y, swatch, " class=\"unit\"") + "><title>" +
              xml_escaped(unit_title(image, unit)) + "</title></rect>\n";
    marks += mark(x, y, swatch);
  }
  std::string labels;
  for (int t = 0; t <= image.last_track; ++t) {
    labels += text_at(kLabelWidth - 5, row_y(t) + 8, " text-anchor=\"end\"", number(t));
  }
  std::string damage;
  for (const MapSector& sector : image.sectors) {
    if (!sector.damaged()) continue;
    // The outline stands 2 clear of the sector's units on each side. In sector 1 they span 32 to
    // 75, and the rectangle runs from 30 for 4 * 11 + 3 = 47, to 77.
    const int x = unit_x(sector.sector, 0) - 2;
    const int y = row_y(sector.track) - 2;
    damage += "<rect class=\"damage\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
              number(kUnitsPerSector * kPitch + 3) + "\" height=\"" + number(kCell + 4) +
              "\" fill=\"none\" stroke=\"" + kDamageColour + "\" stroke-width=\"2\"><title>" +
              xml_escaped("track " + number(sector.track) + " sector " + number(sector.sector) +
                          ": status " + byte_hex(sector.status) + ", deleted mark " +
                          byte_hex(sector.deleted)) +
              "</title></rect>\n";
  }
  // Over the marks, so that what differs from the map compared with is seen at once.
  std::string changed;
  // against.units is indexed like units, so both must hold the same units in the same order: track
  // 0, sector 2, offset 256 is number 5 in each. Testing `made` in the condition keeps the vector
  // unread when nothing was compared.
  for (std::size_t u = 0; u < units.size() && image.against.made; ++u) {
    if (!image.against.units[u]) continue;
    const Unit& unit = units[u];
    changed += "<rect class=\"changed\" x=\"" +
               number(unit_x(unit.sector, unit.offset / kUnit) - 1) + "\" y=\"" +
               number(row_y(unit.track) - 1) + "\" width=\"" + number(kCell + 2) + "\" height=\"" +
               number(kCell + 2) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n";
  }
  // The marks take no pointer events, so that hovering over one still reaches the title of the
  // rectangle below. The damage and change outlines have no fill, which leaves the inside of the
  // cells reachable too.
  return shapes + "<g font-size=\"8\" text-anchor=\"middle\" pointer-events=\"none\">\n" + marks +
         "</g>\n<g font-size=\"9\" fill=\"#555555\">\n" + labels + "</g>\n" + damage + changed;
}

/// Where the columns of the legend's table of files end (the name's: where it begins),
/// right of the key.
constexpr int kNameX = kCell + 6;
constexpr int kColumnEnds[] = {98, 134, 178, 218, 258, 304};  // slot, track ... --grow

// `columns` may hold at most six texts, one for each entry of kColumnEnds. The y given is the top
// of the row; the baseline lies 9 below it.
std::string file_row(int y, const std::string& name, const std::vector<std::string>& columns) {
  std::string text = text_at(kNameX, y + 9, "", name);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    text += text_at(kColumnEnds[i], y + 9, " text-anchor=\"end\"", columns[i]);
  }
  return text;
}

// `y` is the top of the next row, and the key lambda reads it by reference, so each row must draw
// its key before y moves on. Any row added here has to be counted in legend_height as well.
std::string legend(const MapImage& image, const std::vector<Swatch>& looks, int top) {
  std::string text = "<g font-size=\"10\">\n";
  int y = top;
  const auto key = [&text, &y](const Swatch& swatch) {
    text += cell(0, y, swatch, " class=\"key\"") + "/>\n";
    text += "<g font-size=\"8\" text-anchor=\"middle\">" + mark(0, y, swatch) + "</g>\n";
  };
  // Files are left out of this list because each has a look of its own, shown beside its name in
  // the table below.
  for (const Owner owner :
       {Owner::kFree, Owner::kData, Owner::kCatalogue, Owner::kOverlap, Owner::kMissing}) {
    key(owner_swatch(owner));
    text += text_at(kNameX, y + 9, "", owner_swatch(owner).meaning);
    y += kLine;
  }
  text += "<rect class=\"key\" x=\"-2\" y=\"" + number(y - 2) + "\" width=\"" + number(kCell + 4) +
          "\" height=\"" + number(kCell + 4) + "\" fill=\"none\" stroke=\"" + kDamageColour +
          "\" stroke-width=\"2\"/>\n";
  text += text_at(kNameX, y + 9, "", "damaged sector: status or deleted mark not 0");
  y += kLine;
  // What --relocate may use, as the terminal map says it, in two lines to fit the column.
  text += text_at(0, y + 9, " class=\"free\"", free_space_head(image.free));
  y += kLine;
  // Without free space the second line stays blank but still takes its height, so the legend's
  // fixed part is the same for every disk.
  if (image.free.bytes > 0) {
    text += text_at(0, y + 9, " class=\"free\"", free_space_tail(image.free));
  }
  y += kLine + kLine / 2;
  if (image.against.made) {
    text += "<rect class=\"key\" x=\"-1\" y=\"" + number(y - 1) + "\" width=\"" +
            number(kCell + 2) + "\" height=\"" + number(kCell + 2) +
            "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\"/>\n";
    text += text_at(
        kNameX, y + 9, " class=\"against\"",
        "outlined: " +
            talvenrode::counted(static_cast<std::uint64_t>(image.against.count), "unit differs",
                                "units differ") +
            " from the older map");  // not its file's name, which the picture never holds
    y += kLine;
    for (const FileNote& note : image.against.files) {
      text += text_at(kNameX, y + 9, " class=\"note\" font-size=\"8\"", file_note_words(note));
      y += kLine;
    }
    y += kLine / 2;
  }
  if (image.files.empty()) return text + "</g>\n";
  text += "<g font-size=\"9\" fill=\"#555555\">\n" +
          file_row(y, "name", {"slot", "track", "offset", "size", "room", "--grow"}) + "</g>\n";
  y += kLine;
  for (const MapFile& file : image.files) {
    // looks is indexed by slot number, not by the file's position in image.files; the two part as
    // soon as a slot is unused.
    key(looks[static_cast<std::size_t>(file.slot)]);
    text += "<g class=\"file\">" +
            file_row(y, file.name,
                     {number(file.slot), number(file.entry.start_track),
                      grouped(file.entry.start_offset), grouped(file.entry.size),
                      grouped(file.room), grouped(file.grow_room)}) +
            "</g>\n";
    y += kLine;
  }
  return text + "</g>\n";
}

// The fixed part is five owners, the damage key and two lines of free space, then half a line: 8 *
// 14 + 7 = 119. Three files add a heading and three rows, 4 * 14 = 56, which makes 175.
int legend_height(const MapImage& image) {
  const int files = image.files.empty() ? 0 : 1 + static_cast<int>(image.files.size());
  const int against = image.against.made
                          ? kLine + kLine / 2 + static_cast<int>(image.against.files.size()) * kLine
                          : 0;
  return 8 * kLine + kLine / 2 + files * kLine + against;
}

// The top of the row after the last track, and one line of space: with last_track 39 that is 56 +
// 40 * 11 + 14 = 510. block puts the legend at this height.
int grid_height(const MapImage& image) { return row_y(image.last_track + 1) + kLine; }

std::string block(const MapImage& image) {
  const std::vector<Unit> units = units_of(image);
  const std::vector<Swatch> looks = file_looks(image);
  std::string text =
      text_at(0, 14, " font-size=\"13\" font-weight=\"bold\"",
              "image " + number(image.index) + " \u201c" + image.name_utf8 + "\u201d");
  text += text_at(0, 31, " font-size=\"11\"",
                  "disk " + number(image.disk_number) + " of the game, " +
                      talvenrode::counted(image.files.size(), "file", "files") + ", tracks 0 to " +
                      number(image.last_track));
  // Each heading is centred over its four units, which span 4 * 11 - 1 = 43 from the first one's
  // left edge to the last one's right.
  for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
    text += text_at(unit_x(r, 0) + (kUnitsPerSector * kPitch - 1) / 2, kGridTop - 6,
                    " font-size=\"9\" text-anchor=\"middle\"", "R" + number(r));
  }
  text += grid(image, units, looks);
  // The group moves the legend right of the track labels and below the grid, so legend itself can
  // start from 0.
  text += "<g transform=\"translate(" + number(kLabelWidth) + "," + number(grid_height(image)) +
          ")\">\n" + legend(image, looks, 0) + "</g>\n";
  return text;
}

}  // namespace

std::string xml_escaped(const std::string& text) {
  std::string escaped;
  // Going byte by byte keeps UTF-8 whole, since every byte of a multi-byte character is 0x80 or
  // above and is copied by the default case.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would test
        // as below 0x20, and each would be replaced.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
          escaped += "\uFFFD";
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string map_svg(const MapDocument& document) {
  // These sizes serve a document with no images. With images the width is set afresh in each
  // round, and the height can only grow.
  int width = 2 * kMargin + kBlockWidth;
  int height = 2 * kMargin + 20;
  std::string body;
  if (document.images.empty()) {
    body = text_at(kMargin, kMargin + 12, " font-size=\"12\"",
                   "This D88 file holds no disk of the game.");
  }
  for (std::size_t i = 0; i < document.images.size(); ++i) {
    const MapImage& image = document.images[i];
    const int x = kMargin + static_cast<int>(i) * kBlockWidth;
    // The last image decides the width: for two disks the second starts at 16 + 350 = 366, and the
    // width is 366 + 350 + 16 = 732. The height is that of the tallest disk, as track counts and
    // legends differ.
    width = x + kBlockWidth + kMargin;
    height = std::max(height, 2 * kMargin + grid_height(image) + legend_height(image));
    body += "<g transform=\"translate(" + number(x) + "," + number(kMargin) + ")\">\n" +
            block(image) + "</g>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) +
         " " + number(height) +
         "\" font-family=\"monospace\">\n"
         "<title>Map of the disks of the game</title>\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n" +
         body + "</svg>\n";
}

}  // namespace talvenrode::view
