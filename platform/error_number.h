#ifndef PLATFORM_ERROR_NUMBER_H
#define PLATFORM_ERROR_NUMBER_H

#include <system_error>

namespace talvenrode {

/// The errno value of `error`, which std::filesystem may give in the system's own codes
/// (Windows error codes) that map onto errno values through their portable condition;
/// `otherwise` when there is no error or no such value.
int errno_of(const std::error_code& error, int otherwise);

#if defined(_WIN32)
/// The errno value nearest to a Windows error code (GetLastError), so that messages read
/// alike everywhere; EIO for one with no near equivalent.
int errno_of_windows_error(unsigned long error);
#endif

}  // namespace talvenrode

#endif  // PLATFORM_ERROR_NUMBER_H
