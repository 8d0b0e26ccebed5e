#ifndef EXTRACT_ERROR_NUMBER_H
#define EXTRACT_ERROR_NUMBER_H

#include <system_error>

namespace talvenrode {

/// The errno value of `error`, which std::filesystem may give in the system's own codes
/// (Windows error codes) that map onto errno values through their portable condition;
/// `otherwise` when there is no error or no such value.
int errno_of(const std::error_code& error, int otherwise);

}  // namespace talvenrode

#endif  // EXTRACT_ERROR_NUMBER_H
