#include "commands/dat_files.h"

#include <cstdint>
#include <filesystem>

#include "platform/file_bytes.h"
#include "platform/path_text.h"

namespace talvenrode::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimit = std::size_t{1} << 30;  // larger than any DAT published

/// The bytes of the DAT `source`, read into `bytes` from a file, and their size; 0, or the
/// errno-style reason they cannot be read.
int read_bytes(const Source& source, std::vector<std::uint8_t>& bytes,
               const std::vector<std::uint8_t>*& held, std::uint64_t& size) {
  held = &source.bytes();
  size = held->size();
  if (source.in_memory()) return 0;
  held = &bytes;
  return read_file_bytes(fs::u8path(source.argument()), kLimit, bytes, size);
}

}  // namespace

bool read_dats(const std::vector<Source>& sources, DatFiles& dats, Report<DatFileProblem>& report) {
  for (const Source& source : sources) {
    // A DAT is always a file: "-" names one so called, as it always has.
    const std::string shown = source.in_memory() ? source.shown() : shown_path(source.argument());
    std::vector<std::uint8_t> bytes;
    const std::vector<std::uint8_t>* held = nullptr;
    std::uint64_t size = 0;
    if (const int error = read_bytes(source, bytes, held, size)) {
      DatFileProblem unread{DatFileFault::kCannotRead, shown};
      unread.error = error;
      report.error(unread);
      return false;
    }
    if (size > kLimit) {
      report.error(DatFileProblem{DatFileFault::kTooLarge, shown});
      return false;
    }
    DatRead read = read_dat(std::string(held->begin(), held->end()));
    if (!read.ok) {
      DatFileProblem refused{DatFileFault::kNotADat, shown};
      refused.line = read.line;
      refused.reason = read.reason;
      report.error(refused);
      return false;
    }
    dats.dats.push_back(std::move(read.dat));
    dats.arguments.push_back(source.argument());
    dats.shown.push_back(shown);
  }
  return true;
}

bool at_most_one_standard_input(const std::vector<Source>& inputs, Report<DatFileProblem>& report) {
  int standard_inputs = 0;
  for (const Source& input : inputs) standard_inputs += input.is_standard_input();
  if (standard_inputs <= 1) return true;
  report.error(DatFileProblem{DatFileFault::kStandardInputTwice, "standard input"});
  return false;
}

std::string dump_name(const Source& source) {
  if (source.is_standard_input()) return "standard input";
  return fs::u8path(source.argument()).filename().u8string();
}

}  // namespace talvenrode::commands
