#ifndef TEXT_TEXT_COMMANDS_H
#define TEXT_TEXT_COMMANDS_H

/// The text of the game's files, as `text dump` and `text insert` ask for it: requests
/// as plain fields, results as data. Nothing here prints or writes a file: the front end
/// says what is found and refused, and puts the files made back through insert's plan.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/codec.h"
#include "text/script.h"

namespace d88 {
class D88File;
}

namespace talvenrode::text {

struct DumpRequest {
  d88::D88File* d88 = nullptr;     // open on the D88 file
  std::vector<std::string> names;  // files by name (FILE0003) or path (000/FILE0003); none: all
  const Codec* codec = nullptr;
  int min = kDefaultMin;
};

struct DumpResult {
  int read_error = 0;                // errno-style: reading the D88 file failed
  std::vector<std::string> unknown;  // names that no used slot has
  std::vector<TextEntry> entries;    // by image, slot and offset
  int files = 0;                     // files looked through
};

DumpResult dump_text(const DumpRequest& request);

struct TextInsertRequest {
  d88::D88File* d88 = nullptr;  // open on the D88 file
  const std::vector<TextEntry>* entries = nullptr;
  const Codec* codec = nullptr;
  int pad = -1;  // the byte to pad with; -1: the entry's end byte, else the codec's space
};

/// Why an entry is refused.
enum class TextRefusalKind {
  kNoSuchFile,    // no used slot has its path
  kPastFile,      // its budget reaches past its file's end
  kOverlaps,      // its budget overlaps that of an earlier entry of its file (`other`)
  kStale,         // the bytes of its budget are no longer those dumped
  kCannotEncode,  // a character of its text that neither Shift_JIS nor a table encodes
  kBadEscape,     // a "<$" that is no escape
  kTooLong,       // its text and end mark need more bytes than its budget
};

struct TextRefusal {
  TextRefusalKind kind = TextRefusalKind::kNoSuchFile;
  std::size_t entry = 0;  // in the request's entries
  std::size_t other = 0;  // kOverlaps: the earlier entry
  int file_size = 0;      // kPastFile
  int needed = 0;         // kTooLong: the bytes of its text and end mark
  int line = 0;           // kCannotEncode, kBadEscape: where in the script
  int column = 0;
  char32_t character = 0;  // kCannotEncode
};

struct TextInsertResult {
  int read_error = 0;  // errno-style: reading the D88 file failed
  std::vector<TextRefusal> refusals;
  /// The whole bytes of each file with an entry changed, by path (000/FILE0003): what
  /// insert puts back. Empty when anything is refused.
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::size_t> changed;  // the entries written, in the script's order
  int unchanged = 0;                 // entries whose text is as dumped
};

TextInsertResult plan_text_insert(const TextInsertRequest& request);

}  // namespace talvenrode::text

#endif  // TEXT_TEXT_COMMANDS_H
