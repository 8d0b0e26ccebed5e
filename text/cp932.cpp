#include "text/cp932.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/cp932_table.h"

namespace talvenrode::text {
namespace {

int trail_index(std::uint8_t trail) {
  if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
  if (trail >= 0x80 && trail <= 0xFC) return trail - 0x80 + 63;
  return -1;
}

std::uint8_t trail_at(int index) {
  return static_cast<std::uint8_t>(index < 63 ? 0x40 + index : 0x80 + (index - 63));
}

/// Characters of JIS X 0208 as other mappings give them, and the code whose character
/// code page 932 gives otherwise.
constexpr std::pair<char32_t, std::uint16_t> kOtherForms[] = {
    {0x2014, 0x815C},  // EM DASH; 932 has HORIZONTAL BAR
    {0x301C, 0x8160},  // WAVE DASH; 932 has FULLWIDTH TILDE
    {0x2016, 0x8161},  // DOUBLE VERTICAL LINE; 932 has PARALLEL TO
    {0x2212, 0x817C},  // MINUS SIGN; 932 has FULLWIDTH HYPHEN-MINUS
    {0x00A2, 0x8191},  // CENT SIGN; 932 has FULLWIDTH CENT SIGN
    {0x00A3, 0x8192},  // POUND SIGN; 932 has FULLWIDTH POUND SIGN
    {0x00AC, 0x81CA},  // NOT SIGN; 932 has FULLWIDTH NOT SIGN
};

using Code = std::pair<char32_t, std::uint16_t>;

/// Whether `a` is the code to write for its character before `b`.
bool preferred(std::uint16_t a, std::uint16_t b) {
  const bool a_late = (a >> 8) == 0xED || (a >> 8) == 0xEE;
  const bool b_late = (b >> 8) == 0xED || (b >> 8) == 0xEE;
  return a_late != b_late ? b_late : a < b;
}

/// Every character's code, sorted by character, one code each.
std::vector<Code> make_codes() {
  std::vector<Code> codes;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    const int row = kCp932RowOf[lead];
    if (row < 0) continue;
    for (int i = 0; i < 188; ++i) {
      const char32_t c = kCp932Rows[row][i];
      if (c != 0) codes.emplace_back(c, static_cast<std::uint16_t>(lead << 8 | trail_at(i)));
    }
  }
  for (const Code& other : kOtherForms) codes.push_back(other);
  std::sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) {
    return a.first != b.first ? a.first < b.first : preferred(a.second, b.second);
  });
  codes.erase(std::unique(codes.begin(), codes.end(),
                          [](const Code& a, const Code& b) { return a.first == b.first; }),
              codes.end());
  return codes;
}

}  // namespace

bool cp932_lead(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

char32_t cp932_single(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61 + (byte - 0xA1);
  return kNoCharacter;
}

char32_t cp932_double(std::uint8_t lead, std::uint8_t trail) {
  const int row = kCp932RowOf[lead];
  const int index = trail_index(trail);
  if (row < 0 || index < 0) return kNoCharacter;
  const char32_t c = kCp932Rows[row][index];
  return c == 0 ? kNoCharacter : c;
}

int cp932_encode(char32_t character, std::uint8_t out[2]) {
  if (character < 0x80) {
    out[0] = static_cast<std::uint8_t>(character);
    return 1;
  }
  if (character >= 0xFF61 && character <= 0xFF9F) {
    out[0] = static_cast<std::uint8_t>(0xA1 + (character - 0xFF61));
    return 1;
  }
  static const std::vector<Code> codes = make_codes();
  const auto it = std::lower_bound(codes.begin(), codes.end(), character,
                                   [](const Code& code, char32_t c) { return code.first < c; });
  if (it == codes.end() || it->first != character) return 0;
  out[0] = static_cast<std::uint8_t>(it->second >> 8);
  out[1] = static_cast<std::uint8_t>(it->second & 0xFF);
  return 2;
}

}  // namespace talvenrode::text
