/*
 * Picks the mark and colours a map cell is drawn with. A file's swatch is computed from its slot
 * number alone, while the other owners take theirs from fixed constants. The vector that
 * file_looks builds for an image is the one unit_swatch indexes by slot, so units must be looked
 * up in the looks of their own image.
 */
#include "view/style.h"

#include "disk/catalogue.h"

namespace talvenrode::view {
namespace {

// Okabe-Ito: orange, sky blue, bluish green, yellow, blue, reddish purple; the terminal
// takes the nearest of its 256 colours. Vermillion and black are kept for overlaps and
// the catalogue.
constexpr Swatch kFileSwatches[] = {
    {' ', "#E69F00", "#000000", "48;5;214;38;5;16", "file"},
    {' ', "#56B4E9", "#000000", "48;5;74;38;5;16", "file"},
    {' ', "#009E73", "#000000", "48;5;36;38;5;16", "file"},
    {' ', "#F0E442", "#000000", "48;5;227;38;5;16", "file"},
    {' ', "#0072B2", "#FFFFFF", "48;5;25;38;5;231", "file"},
    {' ', "#CC79A7", "#000000", "48;5;175;38;5;16", "file"},
};
constexpr std::size_t kFileSwatchCount = sizeof kFileSwatches / sizeof kFileSwatches[0];

constexpr Swatch kFree = {'.', "#EEEEEE", "#000000", "2", "free: formatting's filler", false, true};
constexpr Swatch kData = {':', "#999999", "#000000", "1",
                          "data: nothing claims it, yet not filler"};
constexpr Swatch kCatalogue = {'#', "#000000", "#FFFFFF", "48;5;250;38;5;16", "catalogue"};
constexpr Swatch kOverlap = {'!', "#D55E00", "#FFFFFF", "1;48;5;166;38;5;231",
                             "overlap: two or more owners"};
constexpr Swatch kMissing = {'-', "#FFFFFF", "#000000", "0", "missing: no data on the disk", true};

}  // namespace

const Swatch& owner_swatch(Owner owner) {
  switch (owner) {
    case Owner::kCatalogue:
      return kCatalogue;
    case Owner::kOverlap:
      return kOverlap;
    case Owner::kMissing:
      return kMissing;
    case Owner::kData:
      return kData;
    case Owner::kFree:
    case Owner::kFile:
      break;
  }
  // kFile ends up here too, since an Owner carries no slot to find a file's swatch by; unit_swatch
  // handles that case before it calls this function.
  return kFree;
}

std::vector<Swatch> file_looks(const MapImage& image) {
  std::vector<Swatch> looks(kSlotCount, Swatch{' ', "", "", "", "", false, false});
  for (const MapFile& file : image.files)
    looks[static_cast<std::size_t>(file.slot)] = file_look(file.slot);
  return looks;
}

Swatch file_look(int slot) {
  const std::size_t mark = static_cast<std::size_t>(slot) % kFileMarkCount;
  // The colour follows the wrapped mark, not the slot: slot 62 wraps to mark 0 and is an orange
  // `A` like slot 0, where 62 % 6 would have picked bluish green.
  Swatch look = kFileSwatches[mark % kFileSwatchCount];
  look.mark = kFileMarks[mark];
  return look;
}

// For a file's unit the reference points into `looks`, so that vector must outlive it.
const Swatch& unit_swatch(const Unit& unit, const std::vector<Swatch>& looks) {
  if (unit.shown == Owner::kFile) return looks[static_cast<std::size_t>(unit.slot)];
  return owner_swatch(unit.shown);
}

}  // namespace talvenrode::view
