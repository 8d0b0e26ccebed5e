#ifndef CLASSIC_MESSAGES_H
#define CLASSIC_MESSAGES_H

#include <ostream>
#include <string>

#include "cli/program_names.h"
#include "extract/extractor.h"

namespace talvenrode {

/// Name used in our own diagnostics, whatever the binary was invoked as.
inline constexpr const char* kProgramName = cli::kClassicProgram;

// The game's own console texts; the Japanese ones are Shift_JIS bytes on every platform.
inline constexpr char kUsageFormat[] = "Usage: %s [d88file] [-d]\n";
// "ファイルをオープンできません.\n"
inline constexpr char kOpenFailed[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1.\n";
// "%d 枚めのディスクはTALVENRODEのディスクではないようです.\n"
inline constexpr char kNotAGameDiskFormat[] =
    "%d \x96\x87\x82\xdf\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcd"
    "TALVENRODE"
    "\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xc5\x82\xcd\x82\xc8\x82\xa2\x82\xe6\x82\xa4"
    "\x82\xc5\x82\xb7.\n";
inline constexpr char kImageLineFormat[] = "\n[%s] -> %s\n";
inline constexpr char kFlatImageLineFormat[] = "\n[%s]\n";
inline constexpr char kSlotLineFormat[] = "%-8s TR=%02d OFS=%04x SIZE:%04x\n";

// Our own warning for a file the disk gave only in part: program, path, bytes, size.
inline constexpr char kPartialReadFormat[] =
    "%s: warning: %s: only %d of %d bytes could be read in whole sectors\n";

/// printf-style formatting into a string.
#if defined(__GNUC__)
#define TALVENRODE_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define TALVENRODE_PRINTF_LIKE
#endif
std::string format(const char* format, ...) TALVENRODE_PRINTF_LIKE;

/// Turns the extraction's events into the command's console lines: progress on `out`,
/// complaints on `err`.
class ConsolePrinter : public ExtractionEvents {
 public:
  /// `input` as the command line names the D88 file; `flat` as -d asks; `out_is_terminal`
  /// whether `out` reaches a terminal, where control bytes of an image name are shown
  /// escaped.
  ConsolePrinter(const char* input, bool flat, bool out_is_terminal, std::ostream& out,
                 std::ostream& err)
      : input_(input), flat_(flat), out_is_terminal_(out_is_terminal), out_(out), err_(err) {}

  /// Whether standard output failed to take a line.
  bool output_lost() const { return out_reported_; }

  /// Standard output that could not be written is a failure too; it is said once.
  void check_output();

  void image_begun(int index, const char* name, const std::string& directory) override;
  void not_a_game_disk(int index, DiskCheck why) override;
  void slot_found(int slot, const std::string& name, const CatalogueEntry& entry) override;
  void file_written(const std::string&, const FileRead&) override {}
  // The slot line has been printed; that is all the command says of such a slot.
  void nothing_read(const std::string&, const FileRead&) override {}
  void partial_read(const std::string& path, const FileRead& read) override;
  void output_failed(const std::string& path, const OutputResult& result) override;
  void input_failed(int error) override;

 private:
  void print(const std::string& line);
  void say(const std::string& line);
  void complain(const char* what, const std::string& path, const char* why);

  const std::string input_;
  const bool flat_;
  const bool out_is_terminal_;
  std::ostream& out_;
  std::ostream& err_;
  bool out_reported_ = false;
};

}  // namespace talvenrode

#endif  // CLASSIC_MESSAGES_H
