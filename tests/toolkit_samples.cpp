/*
 * Makes the damaged input of the tests and the bytes expected back from it. Mixed() takes a record
 * out of a good disk and joins two images to it that are not disks of the game. cut_short() gives
 * the form in which a partly read file is written.
 */
#include "tests/toolkit_samples.h"

namespace {

// "冬の城 1" in Shift_JIS
constexpr char kWinterCastle[] = "\x93\x7e\x82\xcc\x8f\xe9 1";

}  // namespace

d88test::Bytes cut_short(const d88test::Bytes& bytes, std::size_t readable) {
  // `readable` must not exceed the size of `bytes`, or the range would run past its end.
  d88test::Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(readable));
  // Zeros fill the lost part: 4,096 bytes cut at 2,560 end in 1,536 zeros.
  cut.resize(bytes.size(), 0);
  return cut;
}

Mixed::Mixed() {
  d88test::GameDiskBuilder game;
  game.name(kWinterCastle)
      .disk_number(3)
      .file(0, 0, 0, intact)
      .file(1, 20, 2, partly)
      .entry(2, 200, 0, 16);  // no such track
  d88test::ImageBuilder image = game.image();
  auto& track = image.track_at(20).records();
  // Has to come before build(), so that the bytes are made without the fourth record.
  track.erase(track.begin() + 3);
  const d88test::Bytes first = image.build();
  first_size = first.size();
  d88 = d88test::concat({first,
                         d88test::GameDiskBuilder()
                             .name("A\x1b[2J\x07\"\\")
                             .label("TALVENRODE DISC")
                             .tracks(0)
                             .build(),
                         d88test::ImageBuilder().name("\x83\x20X\x82").media_type(0x20).build()});
}
