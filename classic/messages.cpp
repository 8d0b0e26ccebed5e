#include "classic/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/console.h"
#include "platform/file_kind.h"

namespace talvenrode {

std::string format(const char* format, ...) {
  // Every line the command prints fits here, so the text is formatted once; only a
  // longer one is formatted a second time at its full length.
  char line[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    text.assign(line, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

namespace {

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

}  // namespace

void ConsolePrinter::check_output() {
  if (out_ || out_reported_) return;
  cli::end_if_reader_gone();
  const int error = errno != 0 ? errno : EIO;
  out_reported_ = true;
  complain("cannot write", "standard output", std::strerror(error));
}

void ConsolePrinter::image_begun(int, const char* name, const std::string& directory) {
  const std::string shown = shown_name(name, out_is_terminal_);
  print(flat_ ? format(kFlatImageLineFormat, shown.c_str())
              : format(kImageLineFormat, shown.c_str(), directory.c_str()));
}

void ConsolePrinter::not_a_game_disk(int index, DiskCheck) {
  say(format(kNotAGameDiskFormat, index + 1));
}

void ConsolePrinter::slot_found(int, const std::string& name, const CatalogueEntry& entry) {
  print(format(kSlotLineFormat, name.c_str(), entry.start_track, entry.start_offset, entry.size));
}

void ConsolePrinter::partial_read(const std::string& path, const FileRead& read) {
  say(format(kPartialReadFormat, kProgramName, path.c_str(), read.readable, read.size));
}

void ConsolePrinter::output_failed(const std::string& path, const OutputResult& result) {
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

void ConsolePrinter::input_failed(int error) {
  complain("cannot read", input_, std::strerror(error));
}

void ConsolePrinter::print(const std::string& line) {
  errno = 0;
  out_ << line;
  check_output();
}

void ConsolePrinter::say(const std::string& line) {
  errno = 0;
  // The flush the tie makes, made first, so that a pipe whose reader has gone ends the
  // run before the line, as SIGPIPE does.
  if (out_ && !out_.flush()) cli::end_if_reader_gone();
  err_ << line;
  // The error stream is tied to the output: writing it flushes pending output first.
  check_output();
}

void ConsolePrinter::complain(const char* what, const std::string& path, const char* why) {
  say(std::string(kProgramName) + ": " + what + ' ' + path + ": " + why + '\n');
}

}  // namespace talvenrode
