/*
 * Reads DAT files into memory and prepares the names of the inputs for checks and for the DAT. The
 * functions share no state: each takes the arguments as typed and either reports through the
 * messages or returns a new value. Reading stops at the first DAT that fails, with one error
 * naming it.
 */
#include "toolkit/dat_files.h"

#include <filesystem>

#include "platform/file_bytes.h"
#include "toolkit/d88_input.h"

namespace talvenrode::toolkit {

namespace fs = std::filesystem;

bool read_dats(const std::vector<std::string>& paths, std::vector<Dat>& dats, Messages& messages) {
  constexpr std::size_t kLimit = std::size_t{1} << 30;  // larger than any DAT published
  for (const std::string& path : paths) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (const int error = read_file_bytes(fs::u8path(path), kLimit, bytes, size)) {
      messages.error("cannot read " + shown_path(path) + ": " + reason(error));
      return false;
    }
    // A file past the limit gives no read error, so it is the size that tells; this has to come
    // before the bytes are parsed.
    if (size > kLimit) {
      messages.error("cannot read " + shown_path(path) +
                     ": it is over 1 GiB, more than a DAT holds");
      return false;
    }
    const DatRead read = read_dat(std::string(bytes.begin(), bytes.end()));
    if (!read.ok) {
      messages.error(shown_path(path) + ": line " + std::to_string(read.line) + ": " + read.reason);
      return false;
    }
    // Added one by one, so after a failure dats still holds those read before it.
    dats.push_back(read.dat);
  }
  return true;
}

bool at_most_one_standard_input(const std::vector<std::string>& inputs, Messages& messages) {
  int standard_inputs = 0;
  // Each comparison adds 0 or 1: "-", "a.d88", "-" gives 2 and is refused.
  for (const std::string& input : inputs) standard_inputs += input == "-";
  if (standard_inputs <= 1) return true;
  messages.error("cannot read standard input for more than one D88 file");
  return false;
}

std::vector<ReadInput> files_read(const std::vector<std::string>& inputs,
                                  const std::vector<std::string>& dats) {
  std::vector<ReadInput> read;
  for (const std::string& input : inputs) read.push_back({D88Input(input).file(), "the D88 file"});
  for (const std::string& dat : dats) read.push_back({std::filesystem::u8path(dat), "a DAT"});
  return read;
}

std::string dump_name(const std::string& argument) {
  if (argument == "-") return "standard input";
  // "dumps/a.d88" gives "a.d88"; u8path and u8string keep the name in UTF-8 both ways.
  return fs::u8path(argument).filename().u8string();
}

}  // namespace talvenrode::toolkit
