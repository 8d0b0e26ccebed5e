#include "commands/patch_input.h"

#include <cerrno>
#include <limits>

#include "platform/file_bytes.h"
#include "platform/file_kind.h"
#include "platform/input_stream.h"

namespace talvenrode::commands {
namespace {

// What a patch read as it comes takes at first; then twice what it holds.
constexpr std::size_t kStreamChunk = 64 * 1024;

/// Reads `stream` to its end into `bytes`. Returns 0, or the errno-style reason of a
/// failed read.
int read_to_end(InputStream& stream, std::vector<std::uint8_t>& bytes) {
  while (!stream.ended()) {
    const std::size_t want = bytes.size() < kStreamChunk ? kStreamChunk : 2 * bytes.size();
    if (const int failed = stream.read_until(bytes, want)) return failed;
  }
  return 0;
}

}  // namespace

PatchProblem PatchInput::problem(PatchFault fault, int error) const {
  PatchProblem problem;
  problem.fault = fault;
  problem.shown = shown();
  problem.error = error;
  return problem;
}

bool PatchInput::read(Report<PatchProblem>& report) {
  if (!in_memory() && !read_file(report)) return false;
  const bps::Fault fault = bps::read_patch_info(data(), size(), info_);
  if (fault.kind == bps::FaultKind::kNone) return true;
  PatchProblem refused = problem(PatchFault::kRefused);
  refused.refused = fault;
  report.error(refused);
  return false;
}

/// A file, or standard input, or a pipe or FIFO, read as it comes.
bool PatchInput::read_file(Report<PatchProblem>& report) {
  int ignored = 0;
  const FileKind kind =
      source_.is_standard_input() ? FileKind::kOther : file_kind_behind(source_.file(), ignored);
  if (kind != FileKind::kMissing && kind != FileKind::kRegular && kind != FileKind::kDirectory) {
    InputStream stream;
    const int opened =
        source_.is_standard_input() ? stream.open_standard_input() : stream.open(source_.file());
    if (opened != 0) {
      report.error(problem(PatchFault::kCannotOpen, opened));
      return false;
    }
    if (stream.is_terminal()) {
      report.error(problem(PatchFault::kIsTerminal));
      return false;
    }
    if (const int failed = read_to_end(stream, bytes_)) {
      report.error(problem(PatchFault::kCannotRead, failed));
      return false;
    }
    return true;
  }
  std::uint64_t size = 0;
  const int error =
      read_file_bytes(source_.file(), std::numeric_limits<std::size_t>::max(), bytes_, size);
  if (error == EISDIR) {
    report.error(problem(PatchFault::kIsDirectory));
  } else if (error != 0) {
    report.error(problem(PatchFault::kCannotOpen, error));
  }
  return error == 0;
}

}  // namespace talvenrode::commands
