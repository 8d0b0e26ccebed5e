#ifndef TEXT_SHIFT_JIS_H
#define TEXT_SHIFT_JIS_H

#include <string>

namespace talvenrode::text {

/// `bytes` decoded from Shift_JIS (code page 932, through the one table, cp932.h) into
/// UTF-8, the same on every platform. A byte that does not begin a character which
/// decodes becomes U+FFFD, and decoding goes on with the next byte; so the text is always
/// valid UTF-8. Image names are shown so.
std::string utf8_from_shift_jis(const std::string& bytes);

}  // namespace talvenrode::text

#endif  // TEXT_SHIFT_JIS_H
