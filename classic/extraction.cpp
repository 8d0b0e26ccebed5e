#include "classic/extraction.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "classic/messages.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/guarded_run.h"
#include "commands/classic_extraction.h"
#include "extract/extractor.h"
#include "platform/file_identity.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

/// `name` as the image line shows it: byte for byte, but on a terminal with every
/// control byte as \xNN, so that a crafted name cannot drive it.
std::string shown_name(const char* name, bool on_terminal) {
  if (!on_terminal) return name;
  std::string text;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F) {
      text += format("\\x%02x", byte);
    } else {
      text += *p;
    }
  }
  return text;
}

/// Turns the extraction's events into the command's console lines.
class ConsolePrinter : public ExtractionEvents {
 public:
  ConsolePrinter(const char* input, bool flat, bool out_is_terminal, std::ostream& out,
                 std::ostream& err)
      : input_(input), flat_(flat), out_is_terminal_(out_is_terminal), out_(out), err_(err) {}

  /// Whether standard output failed to take a line.
  bool output_lost() const { return out_reported_; }

  /// Standard output that could not be written is a failure too; it is said once.
  void check_output() {
    if (out_ || out_reported_) return;
    cli::end_if_reader_gone();
    const int error = errno != 0 ? errno : EIO;
    out_reported_ = true;
    complain("cannot write", "standard output", std::strerror(error));
  }

  void image_begun(int, const char* name, const std::string& directory) override {
    const std::string shown = shown_name(name, out_is_terminal_);
    print(flat_ ? format(kFlatImageLineFormat, shown.c_str())
                : format(kImageLineFormat, shown.c_str(), directory.c_str()));
  }
  void not_a_game_disk(int index, DiskCheck) override {
    say(format(kNotAGameDiskFormat, index + 1));
  }
  void slot_found(int, const std::string& name, const CatalogueEntry& entry) override {
    print(format(kSlotLineFormat, name.c_str(), entry.start_track, entry.start_offset, entry.size));
  }
  void file_written(const std::string&, const FileRead&) override {}
  // The slot line has been printed; that is all the command says of such a slot.
  void nothing_read(const std::string&, const FileRead&) override {}
  void partial_read(const std::string& path, const FileRead& read) override {
    say(format(kPartialReadFormat, kProgramName, path.c_str(), read.readable, read.size));
  }
  void output_failed(const std::string& path, const OutputResult& result) override {
    switch (result.failure) {
      case OutputFailure::kCannotCreateDirectory:
        return complain("cannot create directory", path, std::strerror(result.error));
      case OutputFailure::kIsTheInput:
        return complain("cannot create", path, "it is the D88 file being read");
      case OutputFailure::kNotRegular:
        return complain(
            "cannot create", path,
            (std::string("it is ") + file_kind_name(result.kind) + ", not a regular file").c_str());
      case OutputFailure::kCannotWrite:
        return complain("cannot write", path, std::strerror(result.error));
      case OutputFailure::kExists:  // not asked for here
      case OutputFailure::kDiffers:
        return complain("cannot create", path, std::strerror(EEXIST));
      case OutputFailure::kCannotCreate:
      case OutputFailure::kNone:
        return complain("cannot create", path, std::strerror(result.error));
    }
  }
  void input_failed(int error) override { complain("cannot read", input_, std::strerror(error)); }

 private:
  void print(const std::string& line) {
    errno = 0;
    out_ << line;
    check_output();
  }
  void say(const std::string& line) {
    errno = 0;
    // The flush the tie makes, made first, so that a pipe whose reader has gone ends the
    // run before the line, as SIGPIPE does.
    if (out_ && !out_.flush()) cli::end_if_reader_gone();
    err_ << line;
    // The error stream is tied to the output: writing it flushes pending output first.
    check_output();
  }
  void complain(const char* what, const std::string& path, const char* why) {
    say(std::string(kProgramName) + ": " + what + ' ' + path + ": " + why + '\n');
  }

  const std::string input_;
  const bool flat_;
  const bool out_is_terminal_;
  std::ostream& out_;
  std::ostream& err_;
  bool out_reported_ = false;
};

int extract_as_asked(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool out_is_terminal) {
  if (argc < 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kProgramName;
    err << format(kUsageFormat, program);
    return cli::kExitError;
  }
  const bool flat = argc >= 3 && std::strcmp(argv[2], "-d") == 0;
  // Its console lines would be written over the D88 file it reads, before anything else.
  if (standard_output_is(fs::u8path(argv[1]))) {
    err << kProgramName << ": cannot write standard output: it is the D88 file being read\n";
    return cli::kExitError;
  }

  commands::ClassicExtractionRequest request;
  request.input = commands::Source::named(argv[1]);
  request.flat = flat;
  ConsolePrinter printer(argv[1], flat, out_is_terminal, out, err);
  const commands::ClassicExtractionResult result = commands::classic_extraction(request, printer);
  if (!result.opened) {
    err << kOpenFailed;
    return cli::kExitError;
  }
  errno = 0;
  out.flush();
  printer.check_output();
  return result.failed || printer.output_lost() ? cli::kExitError : cli::kExitOk;
}

}  // namespace

int run_extraction(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool out_is_terminal) {
  return cli::guarded_run(err, kProgramName,
                          [&] { return extract_as_asked(argc, argv, out, err, out_is_terminal); });
}

}  // namespace talvenrode
