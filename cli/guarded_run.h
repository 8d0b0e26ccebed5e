#ifndef CLI_GUARDED_RUN_H
#define CLI_GUARDED_RUN_H

#include <new>
#include <ostream>
#include <stdexcept>

#include "cli/exit_status.h"

namespace cli {

/// Says on `err` why a run ended early, if standard error still takes it, and gives
/// the failure status.
inline int end_of_failed_run(std::ostream& err, const char* program, const char* why) noexcept {
  try {
    err << program << ": " << why << '\n';
  } catch (...) {
    // Standard error failed too; the status is all that is left to say it.
  }
  return kExitError;
}

/// Runs `body` (a command's whole run, returning its exit status) so that whatever it
/// throws ends the run with a message naming `program` and a failure, never an abort.
template <typename Body>
int guarded_run(std::ostream& err, const char* program, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return end_of_failed_run(err, program, "out of memory");
  } catch (const std::exception& error) {
    return end_of_failed_run(err, program, error.what());
  } catch (...) {
    return end_of_failed_run(err, program, "unexpected failure");
  }
}

}  // namespace cli

#endif  // CLI_GUARDED_RUN_H
