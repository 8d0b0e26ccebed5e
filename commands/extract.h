#ifndef COMMANDS_EXTRACT_H
#define COMMANDS_EXTRACT_H

// talvenrode extract: the files of every disk of the game in a D88 file, or only those
// named, written below a directory. It writes many files, so it writes them through
// platform/ as the extraction library does, one by one, and says what it met as it goes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "commands/input_problem.h"
#include "commands/report.h"
#include "commands/source.h"
#include "disk/catalogue.h"
#include "disk/game_disk.h"
#include "disk/image_info.h"
#include "platform/output_file.h"

namespace talvenrode::commands {

struct ExtractRequest {
  Source input;
  std::string directory;           // UTF-8, as given; made if absent. Empty: the working one
  bool flat = false;               // every file in the directory itself, not one per image
  std::vector<std::string> names;  // "FILE001A" (of every disk) or "000/FILE001A"; none: all
  /// What becomes of a file that is there already: kept where its bytes differ from the
  /// disk's (an edit), kept whatever it holds (-k), or replaced (--overwrite).
  Existing existing = Existing::kKeepIfDifferent;
};

/// What extract can meet besides the faults of reading the D88 file.
enum class ExtractFault {
  kNoSuchName,    // no used slot has the `path` asked for (as typed)
  kFlatClash,     // with `flat`: `clash`'s two images are disks of one number
  kNotAGameDisk,  // image `image` is not a disk of the game, as `check` says; only said
                  // when every file is asked for
  kNothingRead,   // nothing of `path`'s `read.size` bytes could be read: no file written
  kPartialRead,   // `path` written with only `read.readable` of its bytes
  kOutputFailed,  // `path` (a directory or a file) could not be made, as `output` says; a
                  // warning where what was there is kept (kExists, kDiffers)
  kEditsKept,     // at the end, when files were kept: `written` extracted, `kept` kept
};

/// One thing extract met, with its figures.
struct ExtractionProblem {
  ExtractFault fault;
  std::string shown;  // the D88 file, as messages name it
  /// Where the output is: `path` below `root` (the directory as given, "" for the working
  /// directory), with "/" between its parts. The output directory itself, when it cannot
  /// be made, is `path` below an empty root.
  std::string root;
  std::string path;
  int image = 0;  // kNotAGameDisk
  std::string image_name;
  DiskCheck check = DiskCheck::kGameDisk;
  NameClash clash{0, 0, 0};  // kFlatClash, with the names of its two images
  std::string first_name;
  std::string second_name;
  FileRead read;              // kNothingRead, kPartialRead
  OutputResult output;        // kOutputFailed
  std::uint64_t written = 0;  // kEditsKept
  std::uint64_t kept = 0;
};

using ExtractProblem = std::variant<InputProblem, ExtractionProblem>;

/// What extract tells its caller as it goes, in the order it happens.
class ExtractEvents {
 public:
  virtual ~ExtractEvents() = default;
  /// A notice, as it is met; the result's report holds it too, in the same order.
  virtual void noticed(const Notice<ExtractProblem>& notice) = 0;
  /// A file written at `path` (below the directory, with "/"), or found there with the
  /// disk's bytes already.
  virtual void file_written(const std::string& path, const FileRead& read) = 0;
};

struct ExtractResult {
  Report<ExtractProblem> report;
  std::vector<std::string> written;  // paths as file_written tells them, in order
  std::vector<std::string> kept;     // files left as they were that differ from the disk's
  bool incomplete = false;           // a file could be read only in part, or not at all
};

/// Writes the files the request asks for, telling `events` what happens as it happens.
/// Nothing is written when a name is not found, or when the flat layout would give two
/// files one name.
ExtractResult extract(const ExtractRequest& request, ExtractEvents& events);
/// The same, for a caller that reads only the result.
ExtractResult extract(const ExtractRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_EXTRACT_H
