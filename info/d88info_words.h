#ifndef INFO_D88INFO_WORDS_H
#define INFO_D88INFO_WORDS_H

// d88info's own fixed words: its usage, help and version, its lines of key=value fields,
// and its messages, which name the file as its command line gave it and write numbers
// as they are. They are not the toolkit's (wording/), as the classic command's are not.

#include <cstdint>
#include <string>

#include "commands/image_info.h"
#include "d88/d88_file.h"
#include "disk/image_info.h"

namespace d88info {

extern const char kUsage[];
extern const char kHelp[];
extern const char kVersion[];

/// The line of an image: "image=0 offset=0 size=348848 media=0x10 type=2DD name="ALPHA"".
std::string image_line(const talvenrode::ImageHeader& image);
/// The line of a present track, with each record's sector ID.
std::string track_line(const talvenrode::commands::TrackIds& track);
/// The line of record `index` of a track of the image that starts at `image_offset`.
std::string record_line(int index, std::int64_t image_offset, const d88::RecordInfo& record);

/// What is said of a problem met reading `file`, named as the command line gave it, after
/// "d88info: " (and "warning: ").
std::string problem_words(const talvenrode::commands::ImageInfoProblem& problem,
                          const std::string& file);

std::string unknown_option(const std::string& option);
std::string not_an_image_number(const std::string& text);
std::string not_a_track_number(const std::string& text);
std::string standard_output_is_the_file();
std::string cannot_write_standard_output(int error);

}  // namespace d88info

#endif  // INFO_D88INFO_WORDS_H
