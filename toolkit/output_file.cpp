/*
 * Words the reasons why an output path is refused or a write fails, and does the writing itself.
 * What stands at the path arrives already looked up in an OutputPath, whose fields choose both the
 * sentence and the way to write. Contents go to standard output piece by piece, or to
 * replace_output for a file, and a failure of either is reported through Messages.
 */
#include "toolkit/output_file.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "toolkit/messages.h"

namespace talvenrode::toolkit {

namespace fs = std::filesystem;

std::string output_refused(const OutputPath& output, const std::string& name,
                           const std::string& what) {
  const std::string target = output.target.u8string();
  // Through a link, the message names both the path as typed and the file it leads to; the
  // unfinished clause is completed by the kind of file in the kNotRegular case.
  const std::string led = output.through_link ? "it leads to " + target + ", which" : "";
  switch (output.problem) {
    case OutputProblem::kEmptyName:
      return "will not write \"\": it is an empty name";
    case OutputProblem::kDirectoryName:
      return "will not write " + name + ": a name ending in a separator names a directory";
    case OutputProblem::kNotRegular:
      return "will not write " + name + ": " + (output.through_link ? led : "it") + " is " +
             file_kind_name(output.kind) + ", not a regular file";
    case OutputProblem::kTerminal:
      return "will not write " + what + " to standard output: it is a terminal";
    case OutputProblem::kCannotFollow:
      return "cannot follow the link " + target + ": " + reason(output.error);
    case OutputProblem::kCannotCreate:
      return "cannot create " +
             (output.through_link ? target + " (where " + name + " leads)" : name) + ": " +
             reason(output.error);
    case OutputProblem::kNone:
      break;
  }
  return "cannot write " + name;
}

std::string replace_failure(const ReplaceResult& result, const std::string& output) {
  switch (result.failed) {
    case ReplaceStep::kCreate:
      return "cannot create a temporary file beside " + output + ": " + reason(result.error);
    case ReplaceStep::kKeep:
      return "cannot give a temporary file beside " + output + " the mode of " + output + ": " +
             reason(result.error);
    case ReplaceStep::kRename:
      return "cannot replace " + output + ": " + reason(result.error);
    case ReplaceStep::kWrite:
    case ReplaceStep::kFlush:
    case ReplaceStep::kClose:
    case ReplaceStep::kNone:
      break;
  }
  return "cannot write " + output + ": " + reason(result.error);
}

std::string shown_output(const OutputPath& output, const std::string& name) {
  return output.standard_output ? std::string("standard output") : name;
}

bool is_input(const OutputPath& output, const std::string& input) {
  std::error_code ignored;
  // The files themselves are compared, so another spelling of the path or a hard link still
  // matches. With an error code passed in, a failed comparison gives false instead of an
  // exception.
  return !output.standard_output && output.kind == FileKind::kRegular &&
         fs::equivalent(output.target, fs::u8path(input), ignored);
}

void warn_of_links(const OutputPath& output, const std::string& name, Messages& messages) {
  if (output.links <= 1) return;
  // `links` counts this name too: 3 links leave 2 others, and the plural words are used. The
  // return above keeps the unsigned subtraction from wrapping at 0.
  const std::uint64_t others = output.links - 1;
  const std::string shown = output.through_link ? output.target.u8string() : name;
  messages.warning(shown + " has " + counted(others, "more hard link", "more hard links") +
                   (others == 1 ? ", which keeps" : ", which keep") + " the old file; only " +
                   shown + " gets the new one");
}

bool write_output(Contents& contents, const OutputPath& output, const std::string& name,
                  const std::string& source, std::ostream& out, Messages& messages) {
  if (output.standard_output) {
    // Has to come before the first byte: in text mode, Windows would write each 0x0A as 0x0D 0x0A.
    make_standard_output_binary();
    errno = 0;
    int error = 0;
    // Stops early once the stream has failed; that failure is reported after the flush, not here.
    for (std::uint64_t at = 0; at < contents.size() && out;) {
      std::size_t count = 0;
      const std::uint8_t* bytes = contents.piece(at, count, error);
      // Pieces already sent cannot be taken back, so standard output may hold only the start of
      // the contents when this fails.
      if (bytes == nullptr) {
        messages.error("cannot read " + source + ": " + reason(error));
        return false;
      }
      out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
      at += count;
    }
    // Buffered bytes may fail to arrive only at this point, so the stream is judged after the
    // flush.
    out.flush();
    if (out) return true;
    messages.error("cannot write standard output: " + reason(errno != 0 ? errno : EIO));
    return false;
  }
  const ReplaceResult written = replace_output(output, contents);
  if (written.ok()) return true;
  // Through a link, it is the target that was to be replaced, so the message names that and not
  // the link.
  messages.error(replace_failure(written, output.through_link ? output.target.u8string() : name));
  return false;
}

}  // namespace talvenrode::toolkit
