#ifndef PLATFORM_PATH_TEXT_H
#define PLATFORM_PATH_TEXT_H

#include <string>

namespace talvenrode {

/// `path` (UTF-8, with "/" or the platform's own separators) as a message shows it: with
/// the platform's own separator between its parts, and only that one.
std::string shown_path(const std::string& path);

/// What goes before a path below `directory` (as the command line gives it) in a message:
/// "" for the working directory, else the directory and a separator: "DIR/".
std::string shown_root(const std::string& directory);

/// `path` as typed, with "/" between its parts: on Windows "\" separates them too and
/// becomes "/"; elsewhere the path is left as it is.
std::string with_forward_slashes(std::string path);

}  // namespace talvenrode

#endif  // PLATFORM_PATH_TEXT_H
