#ifndef COMMANDS_CLASSIC_EXTRACTION_H
#define COMMANDS_CLASSIC_EXTRACTION_H

// talvenrode-extract: every file of every disk of the game in a D88 file, written below a
// directory as the game's own tool wrote them, told as it goes through the extraction
// library's events, whose printer keeps the tool's fixed lines.

#include <filesystem>

#include "commands/source.h"
#include "extract/extractor.h"

namespace talvenrode::commands {

struct ClassicExtractionRequest {
  /// A named file is opened at the path as given, "-" too: this command reads no standard
  /// input. Bytes in memory are read as they are.
  Source input;
  bool flat = false;  // -d: every file in the output root itself, not one directory per image
  std::filesystem::path output_root = ".";
};

struct ClassicExtractionResult {
  bool opened = false;  // false: the D88 file could not be opened, and nothing was done
  /// An image directory or a file could not be made, or the D88 file could not be read
  /// (which ended the extraction there): the events were told of each.
  bool failed = false;
};

/// Unpacks every image of the request's D88 file, telling `events` of each image, each
/// slot (before its file is written) and each failure as it happens. Every image gets its
/// directory, a disk of the game or not; a file that is there already is replaced.
ClassicExtractionResult classic_extraction(const ClassicExtractionRequest& request,
                                           ExtractionEvents& events);

}  // namespace talvenrode::commands

#endif  // COMMANDS_CLASSIC_EXTRACTION_H
