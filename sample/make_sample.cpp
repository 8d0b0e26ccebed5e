// Writes a sample D88 file: two made-up disks of the game with a few dozen files, and
// between them an image that is not a disk of the game.

#include <cstdio>
#include <string>

#include "testing/image_builder.h"

namespace {

using d88test::Bytes;

Bytes text_file(const std::string& title, int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    text += title + ", line " + std::to_string(i) + ": the snow lies deep over Talvenrode.\r\n";
  }
  return Bytes(text.begin(), text.end());
}

/// Packs `count` files one after another from track 0 on, 256-byte aligned.
d88test::GameDiskBuilder game_disk(const std::string& name, int disk_number, int count) {
  d88test::GameDiskBuilder disk;
  disk.name(name).disk_number(static_cast<std::uint8_t>(disk_number));
  int position = 0;  // in units of 256 bytes from the start of track 0
  for (int slot = 0; slot < count; ++slot) {
    const Bytes contents =
        slot % 3 == 0 ? text_file(name + " file " + std::to_string(slot), 5 + slot % 7 * 4)
                      : d88test::pattern(300 + 97 * static_cast<std::size_t>(slot),
                                         static_cast<std::uint32_t>(disk_number * 1000 + slot));
    disk.file(slot, static_cast<std::uint8_t>(position / 20),
              static_cast<std::uint8_t>(position % 20), contents);
    position += static_cast<int>((contents.size() + 255) / 256);
  }
  return disk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <output.d88>\n", argc > 0 ? argv[0] : "make-sample");
    return 1;
  }
  d88test::ImageBuilder other;
  other.name("UTILITY DISK").track(0, d88test::TrackBuilder().sector(0, 0, 1, 1, Bytes(256, 0xE5)));
  const Bytes file = d88test::concat({game_disk("TALVENRODE 1", 1, 24).build(), other.build(),
                                      game_disk("TALVENRODE 2", 2, 18).build()});
  if (!d88test::write_file(argv[1], file)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
