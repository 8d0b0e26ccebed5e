#ifndef TOOLKIT_STANDARD_OUTPUT_SINK_H
#define TOOLKIT_STANDARD_OUTPUT_SINK_H

#include <ostream>

#include "commands/whole_output.h"

namespace talvenrode::toolkit {

/// Standard output as a command's whole output goes there: bytes as they are, and where
/// the reader of the pipe has gone, the end of the program, quietly.
class StandardOutputSink : public commands::ByteSink {
 public:
  explicit StandardOutputSink(std::ostream& out) : out_(out) {}

  int write(const std::uint8_t* bytes, std::size_t size) override;
  int finish() override;

 private:
  int failure();

  std::ostream& out_;
  bool binary_ = false;
};

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_STANDARD_OUTPUT_SINK_H
