// Seeds of the text target (fuzz/text_fuzzer.cpp): table files with bytes to decode, and
// scripts.

#include <string>

#include "fuzz/seeds.h"

namespace fuzz {
namespace {

d88test::Bytes seed(char mode, const std::string& text) {
  const std::string all = std::string(1, mode) + text;
  return d88test::Bytes(all.begin(), all.end());
}

}  // namespace

Seeds text_seeds() {
  const std::string table =
      "# kana\n10=ゆ\r\n11=き\n1011=ゆき\n121314=ゆきのしろ\n20= \n3C=<\nF0=<wait>\n*FE\n"
      "*FD=<br>\n/FF\n";
  const std::string script =
      "<@ talvenrode text 1>\n\n<@ 000/FILE0000 0x0010 budget=29 end=00 crc32=83A03921>\n"
      "タルヴェンローデへ<<ようこそ。<$0D><$0A>\n北の塔<$20>\n\n"
      "<@ 001/FILE1001 0x0100 budget=3 end=none crc32=00000000>\n\n\nA\n";
  return {
      {"table", seed(0, table + std::string(1, '\0') + "\x10\x11\x12\x13\x14\x20\xF0\xFE\x3C\xFF")},
      {"table-refused", seed(0, "10=a\n!11=b\n")},
      {"table-overlapping", seed(0, std::string("10=ab\n11=a\n12=bc\n") + '\0' + "\x11\x12\x10")},
      {"script", seed(1, script)},
      {"script-crlf-bom", seed(1,
                               "\xEF\xBB\xBF<@ talvenrode text 1>\r\n<@ 000/FILE0000 0x0000 "
                               "budget=1 end=none crc32=00000000>\r\nx\r\n")},
      // Found by fuzzing: CRs an editor leaves, at a line's end and before "<@".
      {"script-crs", seed(1,
                          "<@ talvenrode text 1>\n<@ 000/FILE0000 0x0000 budget=1 end=none "
                          "crc32=00000000>\nx\r\r\r\n\r<@ 001/FILE1001 0x0100 budget=3\n")},
      {"script-refused", seed(1, "<@ talvenrode text 1>\ntext first\n")},
      // あいう∵え and half-width katakana, as file bytes
      {"shift-jis", seed(1, "\x82\xA0\x82\xA2\x82\xA4\x87\x9A\x82\xA6\x00\xB1\xB2\xB3 <\x0D\x0A")},
  };
}

}  // namespace fuzz
