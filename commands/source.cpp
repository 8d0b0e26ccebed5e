/*
 * Builds sources from a path, "-" or bytes in memory, each with the name messages use.
 */
#include "commands/source.h"

#include <utility>

#include "platform/input_stream.h"
#include "platform/path_text.h"

namespace talvenrode::commands {

Source Source::named(std::string argument) {
  Source source;
  source.argument_ = std::move(argument);
  if (source.argument_ == "-") {
    source.shown_ = "standard input";
    source.file_ = standard_input_path();
  } else {
    source.shown_ = shown_path(source.argument_);
    source.file_ = std::filesystem::u8path(source.argument_);
  }
  return source;
}

Source Source::in_memory(std::string name, std::vector<std::uint8_t> bytes) {
  Source source;
  // Bytes named "-" still do not count as standard input, because `bytes_` is set.
  source.argument_ = name;
  source.shown_ = std::move(name);
  // Copies of the source share this one constant buffer.
  source.bytes_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return source;
}

const std::vector<std::uint8_t>& Source::bytes() const {
  // Static, so the returned reference outlives the call.
  static const std::vector<std::uint8_t> kNone;
  return bytes_ ? *bytes_ : kNone;
}

}  // namespace talvenrode::commands
