#ifndef TOOLKIT_SHIFT_JIS_H
#define TOOLKIT_SHIFT_JIS_H

#include <string>

namespace talvenrode::toolkit {

/// `bytes` decoded from Shift_JIS (as Windows has it: code page 932) into UTF-8, with the
/// platform's converter. A byte that does not begin a character which decodes becomes
/// U+FFFD, and decoding goes on with the next byte; so the text is always valid UTF-8.
std::string utf8_from_shift_jis(const std::string& bytes);

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_SHIFT_JIS_H
