#include "info/d88_info.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/guarded_run.h"
#include "cli/program_names.h"
#include "commands/image_info.h"
#include "info/d88info_words.h"
#include "platform/file_identity.h"

namespace d88info {
namespace {

constexpr const char* kProgramName = cli::kInfoProgram;

enum class Action { kList, kHelp, kVersion, kUnknownOption };

// The pointers are those of argv, not copies, so argv must outlive this.
struct CommandLine {
  Action action = Action::kList;
  std::vector<const char*> operands;
  const char* option = nullptr;  // the unknown option
};

/// An argument that is read as an option: a dash and more, but not a negative number,
/// which is a wrong image or track number instead.
bool is_option(const char* arg) {
  // A lone "-" is an operand. "-5" is one too, so as an image it reaches parse_index, which
  // refuses the dash, and the message speaks of a wrong number rather than an unknown option.
  return arg[0] == '-' && arg[1] != '\0' && (arg[1] < '0' || arg[1] > '9');
}

/// Options may stand anywhere until `--`; the first one decides.
CommandLine parse(int argc, const char* const* argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Only the first `--` is dropped; a second one finds `options` false and becomes an operand.
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && is_option(arg)) {
      if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        line.action = Action::kHelp;
      } else if (std::strcmp(arg, "--version") == 0) {
        line.action = Action::kVersion;
      } else {
        line.action = Action::kUnknownOption;
        line.option = arg;
      }
      // Nothing after the deciding option is looked at, so `--help --bogus` still shows the help.
      return line;
    } else {
      line.operands.push_back(arg);
    }
  }
  return line;
}

/// Parses a whole decimal number in 0..999999; -1 for anything else.
int parse_index(const char* text) {
  // Six digits at most keep the value well inside an int, so atoi cannot overflow. The length
  // counts leading zeros: "0000001" is refused although its value is 1.
  if (*text == '\0' || std::strlen(text) > 6) return -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
  }
  return std::atoi(text);
}

/// Standard output. A listing stops at the first write that fails, whose reason is kept
/// to be reported.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) {}

  /// Writes `text`; false once a write has failed.
  bool write(const std::string& text) {
    if (error_ == 0) {
      // Cleared first, so that a value left by some earlier call is not reported as the reason for
      // this write's failure.
      errno = 0;
      out_ << text;
      check();
    }
    return error_ == 0;
  }
  // Text may still sit in the stream's buffer after write has succeeded, so some failures show
  // only here.
  bool flush() {
    if (error_ == 0) {
      errno = 0;
      out_.flush();
      check();
    }
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  void check() {
    // A stream need not set errno when it fails. EIO stands in then, so that error_ is nonzero
    // after every failure and later writes are skipped.
    if (!out_) error_ = errno != 0 ? errno : EIO;
  }

  std::ostream& out_;
  int error_ = 0;
};

/// Says `notice` on standard error.
void say(const talvenrode::commands::Notice<talvenrode::commands::ImageInfoProblem>& notice,
         const char* path, std::ostream& err) {
  err << kProgramName << ": "
      << (notice.severity == talvenrode::commands::Severity::kWarning ? "warning: " : "")
      << problem_words(notice.problem, path) << '\n';
}

/// Writes the lines of what was listed; false once a write has failed.
bool write_lines(const talvenrode::commands::ImageInfoResult& result, Output& out) {
  for (const talvenrode::ImageHeader& image : result.images) {
    if (!out.write(image_line(image))) return false;
  }
  for (const talvenrode::commands::TrackIds& track : result.tracks) {
    if (!out.write(track_line(track))) return false;
  }
  for (std::size_t i = 0; i < result.records.size(); ++i) {
    if (!out.write(record_line(static_cast<int>(i), result.image_offset, result.records[i]))) {
      return false;
    }
  }
  return true;
}

/// The exit status of a listing that met an error: a wrong image is a wrong command line.
int failed_status(const talvenrode::commands::ImageInfoResult& result) {
  for (const auto& notice : result.report.notices()) {
    const auto* input = std::get_if<talvenrode::commands::InputProblem>(&notice.problem);
    if (notice.severity == talvenrode::commands::Severity::kError && input != nullptr &&
        input->fault == talvenrode::commands::InputFault::kNoSuchImage) {
      return cli::kExitUsage;
    }
  }
  return cli::kExitError;
}

/// Lists what the operands ask for, once they are known to be numbers where they must be.
int list(const char* path, int image, int track, Output& out, std::ostream& err) {
  // The listing would be written over the file it lists.
  if (talvenrode::standard_output_is(std::filesystem::u8path(path))) {
    err << kProgramName << ": " << standard_output_is_the_file() << '\n';
    return cli::kExitError;
  }
  const talvenrode::commands::ImageInfoResult result =
      talvenrode::commands::image_info({talvenrode::commands::Source::named(path), image, track});
  const auto& notices = result.report.notices();
  for (std::size_t i = 0; i < result.before_listing; ++i) say(notices[i], path, err);
  // Once standard output fails, the listing stops there, and so does what is said of it.
  if (!write_lines(result, out)) return cli::kExitOk;
  for (std::size_t i = result.before_listing; i < notices.size(); ++i) say(notices[i], path, err);
  return result.report.failed() ? failed_status(result) : cli::kExitOk;
}

int run(int argc, const char* const* argv, Output& out, std::ostream& err) {
  const CommandLine line = parse(argc, argv);
  switch (line.action) {
    case Action::kHelp:
      out.write(kHelp);
      return cli::kExitOk;
    case Action::kVersion:
      out.write(kVersion);
      return cli::kExitOk;
    case Action::kUnknownOption:
      err << kProgramName << ": " << unknown_option(line.option) << '\n' << kUsage;
      return cli::kExitUsage;
    case Action::kList:
      break;
  }
  const std::vector<const char*>& operands = line.operands;
  if (operands.empty() || operands.size() > 3) {
    err << kUsage;
    return cli::kExitUsage;
  }
  const int image = operands.size() > 1 ? parse_index(operands[1]) : -1;
  if (operands.size() > 1 && image < 0) {
    err << kProgramName << ": " << not_an_image_number(operands[1]) << '\n';
    return cli::kExitUsage;
  }
  const int track = operands.size() > 2 ? parse_index(operands[2]) : -1;
  if (operands.size() > 2 && (track < 0 || track >= d88::kTrackCount)) {
    err << kProgramName << ": " << not_a_track_number(operands[2]) << '\n';
    return cli::kExitUsage;
  }
  return list(operands[0], image, track, out, err);
}

}  // namespace

int run_d88info(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  return cli::guarded_run(err, kProgramName, [&] {
    Output output(out);
    int status = run(argc, argv, output, err);
    if (!output.flush()) {
      err << kProgramName << ": " << cannot_write_standard_output(output.error()) << '\n';
      status = cli::kExitError;
    }
    return status;
  });
}

}  // namespace d88info
