// Writes the second sample: a made-up disk of the game whose files hold text, Shift_JIS
// in three of them and a table's own encoding in the fourth, and that table file beside
// it, for the loop of `text dump` and `text insert`. The first sample stays as it is.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testing/image_builder.h"

namespace {

using d88test::Bytes;

void add(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

/// The game's messages: a table of where each starts, then each with a 0x00 after it,
/// and between two of them bytes of no text that stay where they are.
Bytes messages() {
  Bytes bytes = {0x04, 0x00, 0x10, 0x00, 0x2D, 0x00, 0x56, 0x00,
                 0x6C, 0x00, 0x80, 0x01, 0xFF, 0x02, 0x03, 0x00};
  // タルヴェンローデへようこそ。
  add(bytes,
      "\x83^\x83\x8B\x83\x94\x83"
      "F\x83\x93\x83\x8D\x81[\x83"
      "f\x82\xD6\x82\xE6\x82\xA4\x82\xB1\x82\xBB\x81"
      "B");
  bytes.push_back(0x00);
  // 雪が深く積もっている。\r\n北の塔へ向かえ。
  add(bytes,
      "\x90\xE1\x82\xAA\x90[\x82\xAD\x90\xCF\x82\xE0\x82\xC1\x82\xC4\x82\xA2\x82\xE9\x81"
      "B\x0D\x0A\x96k\x82\xCC\x93\x83\x82\xD6\x8C\xFC\x82\xA9\x82\xA6\x81"
      "B");
  bytes.push_back(0x00);
  // 宿屋：一泊 10ゴールド
  add(bytes,
      "\x8Fh\x89\xAE\x81"
      "F\x88\xEA\x94\x91 10\x83S\x81[\x83\x8B\x83h");
  bytes.push_back(0x00);
  // 剣を手に入れた！, then two bytes of no text
  add(bytes, "\x8C\x95\x82\xF0\x8E\xE8\x82\xC9\x93\xFC\x82\xEA\x82\xBD\x81I");
  bytes.insert(bytes.end(), {0x00, 0x80, 0x01});
  return bytes;
}

/// Katakana alone, as older games wrote.
Bytes katakana() {
  Bytes bytes = {0x02, 0x00};
  add(bytes, "\xBE\xB0\xCC\xDE\xBC\xC3 \xB5\xDC\xD8\xCF\xBD\xB6?");  // ｾｰﾌﾞｼﾃ ｵﾜﾘﾏｽｶ?
  bytes.push_back(0x00);
  add(bytes, "\xC3\xDE\xB0\xC0\xA6 \xDB\xB0\xC4\xDE\xBC\xC3\xB2\xCF\xBD");  // ﾃﾞｰﾀｦ ﾛｰﾄﾞｼﾃｲﾏｽ
  bytes.push_back(0x00);
  return bytes;
}

/// The title screen's font: the bytes the table below gives.
constexpr char kTable[] =
    "# The font of the title screen of TALVENRODE's sample disk\n"
    "10=ゆ\n11=き\n12=の\n13=し\n14=ろ\n15=へ\n16=よ\n17=う\n18=こ\n19=そ\n"
    "1A=つ\n1B=た\n1C=る\n1D=べ\n1E=ん\n1F=ー\n20= \n21=で\n22=が\n23=ま\n24=す\n"
    "8001=タルヴェンローデ\n"
    "F0=<wait>\n"
    "*FE\n"
    "/FF\n";

Bytes title() {
  // タルヴェンローデへ ようこそ<wait> (line end) ゆきのしろが まつ
  Bytes bytes = {0x00, 0x01, 0x00, 0x00};
  const Bytes text = {0x80, 0x01, 0x15, 0x20, 0x16, 0x17, 0x18, 0x19, 0xF0, 0xFE,
                      0x10, 0x11, 0x12, 0x13, 0x14, 0x22, 0x20, 0x23, 0x1A, 0xFF};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: %s <output.d88> <output.tbl>\n",
                 argc > 0 ? argv[0] : "make-text-sample");
    return 1;
  }
  d88test::GameDiskBuilder disk;
  disk.name("TALVENRODE TEXT").disk_number(1);
  disk.file(0, 2, 0, messages()).file(1, 2, 1, katakana());
  disk.file(2, 2, 2, d88test::pattern(700, 7)).file(3, 2, 5, title());
  if (!d88test::write_file(argv[1], disk.build())) {
    std::perror(argv[1]);
    return 1;
  }
  std::ofstream table(argv[2], std::ios::binary);
  table << kTable;
  table.close();
  if (!table) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
