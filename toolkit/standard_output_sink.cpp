/*
 * Hands bytes to a stream and turns a failed stream into an errno value, with 0 for success.
 */
#include "toolkit/standard_output_sink.h"

#include <cerrno>

#include "cli/console.h"
#include "platform/output_path.h"

namespace talvenrode::toolkit {

int StandardOutputSink::write(const std::uint8_t* bytes, std::size_t size) {
  if (!binary_) {
    make_standard_output_binary();
    binary_ = true;
    // Cleared so that failure() does not report an older error as that of the write.
    errno = 0;
  }
  out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return out_ ? 0 : failure();
}

int StandardOutputSink::finish() {
  out_.flush();
  return out_ ? 0 : failure();
}

int StandardOutputSink::failure() {
  cli::end_if_reader_gone();
  // A stream can fail without setting errno, and 0 would read as success.
  return errno != 0 ? errno : EIO;
}

}  // namespace talvenrode::toolkit
