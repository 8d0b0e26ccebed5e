// Writes cp932_table.cpp, the double-byte half of code page 932, from the C library's
// CP932 converter (glibc's). Run by hand when the table is to be made again:
//   c++ -std=c++17 text/make_cp932.cpp -o make_cp932 && ./make_cp932 > text/cp932_table.cpp
//   clang-format -i text/cp932_table.cpp
// The table is checked in, so that every platform decodes through the same one;
// cp932_test compares it with the converter on every code both decode.

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

bool lead(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

int trail_at(int index) { return index < 63 ? 0x40 + index : 0x80 + (index - 63); }

std::uint32_t decoded(iconv_t decoder, int lead_byte, int trail_byte) {
  char in[2] = {static_cast<char>(lead_byte), static_cast<char>(trail_byte)};
  char out[16];
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = 2;
  std::size_t out_left = sizeof out;
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  if (iconv(decoder, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      out_at - out != 4) {
    return 0;
  }
  const auto* u = reinterpret_cast<unsigned char*>(out);
  return static_cast<std::uint32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24);
}

}  // namespace

int main() {
  const iconv_t decoder = iconv_open("UTF-32LE", "CP932");
  if (decoder == reinterpret_cast<iconv_t>(-1)) {
    std::perror("CP932");
    return 1;
  }
  std::vector<int> leads;
  std::vector<std::vector<std::uint32_t>> rows;
  for (int l = 0x81; l <= 0xFC; ++l) {
    if (!lead(l)) continue;
    std::vector<std::uint32_t> row(188);
    bool any = false;
    for (int i = 0; i < 188; ++i) {
      row[static_cast<std::size_t>(i)] = decoded(decoder, l, trail_at(i));
      if (row[static_cast<std::size_t>(i)] > 0xFFFF) return 2;  // the table holds the BMP only
      any = any || row[static_cast<std::size_t>(i)] != 0;
    }
    if (!any) continue;
    leads.push_back(l);
    rows.push_back(row);
  }
  std::printf(
      "// The double-byte codes of code page 932, as text/make_cp932.cpp made them from\n"
      "// glibc's CP932 converter. Do not edit: make it again.\n\n"
      "#include \"text/cp932_table.h\"\n\n"
      "namespace talvenrode::text {\n\n"
      "// By lead byte: its row in kCp932Rows, or -1.\n"
      "const std::int8_t kCp932RowOf[256] = {\n");
  for (int b = 0; b < 256; ++b) {
    int row = -1;
    for (std::size_t i = 0; i < leads.size(); ++i) {
      if (leads[i] == b) row = static_cast<int>(i);
    }
    std::printf("%s%d,%s", b % 16 == 0 ? "    " : " ", row, b % 16 == 15 ? "\n" : "");
  }
  std::printf("};\n\nconst int kCp932RowCount = %zu;\n\n", rows.size());
  std::printf(
      "// By row, then trail byte (0x40..0x7E, 0x80..0xFC): the code point, or 0.\n"
      "const std::uint16_t kCp932Rows[][188] = {\n");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::printf("    {  // 0x%02X\n", leads[r]);
    for (int i = 0; i < 188; ++i) {
      std::printf("%s0x%04X,%s", i % 10 == 0 ? "        " : " ",
                  static_cast<unsigned>(rows[r][static_cast<std::size_t>(i)]),
                  i % 10 == 9 || i == 187 ? "\n" : "");
    }
    std::printf("    },\n");
  }
  std::printf("};\n\n}  // namespace talvenrode::text\n");
  iconv_close(decoder);
  return 0;
}
