#ifndef TESTS_TEXT_FIXTURE_H
#define TESTS_TEXT_FIXTURE_H

// The disk whose file holds text that the tests of text dump and text insert read: disk 1,
// its slot 0 (track 2, 3,000 bytes) bytes of a seeded generator with five Shift_JIS
// strings at known offsets, one across the boundary of its first two sectors, each after
// a 0xFF and before a 0x00 or a 0x80; slot 1 (track 5) 500 bytes of the generator alone.

#include <cstdint>
#include <random>
#include <string>

#include "testing/image_builder.h"

namespace text_fixture {

inline d88test::Bytes bytes_of(const std::string& text) {
  return d88test::Bytes(text.begin(), text.end());
}
/// Shift_JIS bytes, written as escapes in the source.
inline d88test::Bytes sjis(const char* text) { return bytes_of(text); }

/// `bytes` padded with `pad` to `size`.
inline d88test::Bytes padded(d88test::Bytes bytes, std::size_t size, std::uint8_t pad) {
  bytes.resize(size, pad);
  return bytes;
}

struct PlacedString {
  int offset;
  const char* shift_jis;
  const char* text;  // as the script writes it
  bool ends;         // a 0x00 follows it; else a 0x80
  d88test::Bytes bytes() const { return sjis(shift_jis); }
};

inline const PlacedString kStrings[] = {
    // タルヴェンローデへようこそ。
    {0x0100,
     "\x83^\x83\x8B\x83\x94\x83"
     "F\x83\x93\x83\x8D\x81[\x83"
     "f\x82\xD6\x82\xE6\x82\xA4\x82\xB1\x82\xBB\x81"
     "B",
     "タルヴェンローデへようこそ。", true},
    // ｾｰﾌﾞｼﾃ ｵﾜﾘﾏｽｶ?
    {0x0200, "\xBE\xB0\xCC\xDE\xBC\xC3 \xB5\xDC\xD8\xCF\xBD\xB6?", "ｾｰﾌﾞｼﾃ ｵﾜﾘﾏｽｶ?", true},
    // 宿屋：一泊 10ゴールド
    {0x0300,
     "\x8Fh\x89\xAE\x81"
     "F\x88\xEA\x94\x91 10\x83S\x81[\x83\x8B\x83h",
     "宿屋：一泊 10ゴールド", true},
    // 雪が深く積もっている。CR LF 北の塔へ向かえ。, across the sector boundary at 0x0400
    {0x03F0,
     "\x90\xE1\x82\xAA\x90[\x82\xAD\x90\xCF\x82\xE0\x82\xC1\x82\xC4\x82\xA2\x82\xE9\x81"
     "B\x0D\x0A\x96k\x82\xCC\x93\x83\x82\xD6\x8C\xFC\x82\xA9\x82\xA6\x81"
     "B",
     "雪が深く積もっている。<$0D><$0A>\n北の塔へ向かえ。", true},
    // 剣を手に入れた！
    {0x0500, "\x8C\x95\x82\xF0\x8E\xE8\x82\xC9\x93\xFC\x82\xEA\x82\xBD\x81I", "剣を手に入れた！",
     false},
};

/// `count` bytes of a generator seeded with `seed`.
inline d88test::Bytes random_bytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  d88test::Bytes bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

inline d88test::Bytes text_file() {
  d88test::Bytes bytes = random_bytes(3000, 3);
  for (const PlacedString& s : kStrings) {
    const d88test::Bytes text = s.bytes();
    const auto at = static_cast<std::size_t>(s.offset);
    bytes[at - 1] = 0xFF;
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes[at + text.size()] = s.ends ? 0x00 : 0x80;
    bytes[at + text.size() + 1] = 0xFF;
  }
  return bytes;
}

inline d88test::GameDiskBuilder text_disk() {
  d88test::GameDiskBuilder disk;
  disk.name("TALVENRODE 1").file(0, 2, 0, text_file()).file(1, 5, 0, random_bytes(500, 4));
  return disk;
}

}  // namespace text_fixture

#endif  // TESTS_TEXT_FIXTURE_H
