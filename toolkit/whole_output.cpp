#include "toolkit/whole_output.h"

#include <cerrno>
#include <cstdint>

#include "cli/console.h"
#include "platform/file_identity.h"
#include "platform/file_kind.h"
#include "platform/replace_file.h"

namespace talvenrode::toolkit {
namespace {

/// The file written: where the links lead, or the path as given.
std::string written_name(const OutputPath& output, const std::string& name) {
  return shown_path(output.through_link ? output.target.u8string() : name);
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

bool write_standard_output(Contents& contents, const std::string& source, std::ostream& out,
                           Messages& messages) {
  make_standard_output_binary();
  errno = 0;
  int error = 0;
  for (std::uint64_t at = 0; at < contents.size() && out;) {
    std::size_t count = 0;
    const std::uint8_t* bytes = contents.piece(at, count, error);
    if (bytes == nullptr) {
      messages.error("cannot read " + source + ": " + reason(error));
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    at += count;
  }
  out.flush();
  if (out) return true;
  cli::end_if_reader_gone();
  messages.error("cannot write standard output: " + reason(errno != 0 ? errno : EIO));
  return false;
}

}  // namespace

std::string output_refused(const OutputPath& output, const std::string& name_given,
                           const std::string& what) {
  const std::string name = shown_path(name_given);
  const std::string target = shown_path(output.target.u8string());
  switch (output.problem) {
    case OutputProblem::kEmptyName:
      return "will not write \"\": it is an empty name";
    case OutputProblem::kDirectoryName:
      return "will not write " + name + ": a name ending in a separator names a directory";
    case OutputProblem::kNotRegular:
      return "will not overwrite " + name + ": " +
             (output.through_link ? "it leads to " + target + ", which" : std::string("it")) +
             " is " + file_kind_name(output.kind) + ", not a regular file";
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

bool prepare_whole_output(const std::string& name, const std::string& what, OutputPath& output,
                          Messages& messages) {
  output = prepare_output(std::filesystem::u8path(name));
  if (output.ok()) return true;
  messages.error(output_refused(output, name, what));
  return false;
}

std::string shown_output(const OutputPath& output, const std::string& name) {
  return output.standard_output ? "standard output" : shown_path(name);
}

bool replaces(const OutputPath& output, const std::filesystem::path& file) {
  return !output.standard_output && output.kind == FileKind::kRegular &&
         same_file(output.target, file);
}

std::string standard_output_refused(const std::string& what) {
  return "will not overwrite standard output: it is " + what + " being read";
}

bool standard_output_apart(const std::vector<ReadInput>& files, Messages& messages) {
  for (const ReadInput& read : files) {
    if (standard_output_is(read.file)) {
      messages.error(standard_output_refused(read.what));
      return false;
    }
  }
  return true;
}

void warn_of_links(const OutputPath& output, const std::string& name, Messages& messages) {
  if (output.links <= 1) return;
  const std::uint64_t others = output.links - 1;
  const std::string file = written_name(output, name);
  messages.warning(file + " has " + counted(others, "more hard link", "more hard links") +
                   (others == 1 ? ", which keeps" : ", which keep") + " the old file; only " +
                   file + " gets the new one");
}

bool write_whole_output(Contents& contents, const OutputPath& output, const std::string& name,
                        const std::string& source, std::ostream& out, Messages& messages) {
  if (output.standard_output) return write_standard_output(contents, source, out, messages);
  const ReplaceResult written = replace_output(output, contents);
  if (written.ok()) return true;
  messages.error(replace_failure(written, written_name(output, name)));
  return false;
}

}  // namespace talvenrode::toolkit
