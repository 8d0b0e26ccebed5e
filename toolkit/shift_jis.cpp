#include "toolkit/shift_jis.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace talvenrode::toolkit {
namespace {

#if defined(_WIN32)

constexpr UINT kCodePage = 932;

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::string utf8_from_shift_jis(const std::string& bytes) {
  std::wstring wide;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<BYTE>(bytes[i]);
    const int length = IsDBCSLeadByteEx(kCodePage, lead) && i + 1 < bytes.size() ? 2 : 1;
    wchar_t decoded[2];
    const int got =
        MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data() + i, length, decoded, 2);
    if (got > 0) {
      wide.append(decoded, static_cast<std::size_t>(got));
      i += static_cast<std::size_t>(length);
    } else {
      wide += L'\xFFFD';
      ++i;
    }
  }
  return utf8_of(wide);
}

#else

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

/// glibc knows Windows' variant as CP932; other C libraries may have only the standard.
iconv_t open_decoder() {
  const iconv_t decoder = iconv_open("UTF-8", "CP932");
  return decoder != reinterpret_cast<iconv_t>(-1) ? decoder : iconv_open("UTF-8", "SHIFT_JIS");
}

}  // namespace

std::string utf8_from_shift_jis(const std::string& bytes) {
  std::string text;
  const iconv_t decoder = open_decoder();
  if (decoder == reinterpret_cast<iconv_t>(-1)) {
    // No converter at all: ASCII is ASCII in Shift_JIS, and the rest cannot be told.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        text += c;
      } else {
        text += kReplacement;
      }
    }
    return text;
  }
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char block[256];
    char* out = block;
    std::size_t out_left = sizeof block;
    const std::size_t done = iconv(decoder, &in, &in_left, &out, &out_left);
    text.append(block, static_cast<std::size_t>(out - block));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a character cut short by the end.
    text += kReplacement;
    ++in;
    --in_left;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(decoder);
  return text;
}

#endif

}  // namespace talvenrode::toolkit
