#ifndef TESTING_TREE_H
#define TESTING_TREE_H

#include <filesystem>
#include <map>
#include <string>

#include "testing/image_builder.h"

namespace d88test {

/// What lies below a directory, by path relative to it with "/" between the parts: "dir/"
/// for a directory, "name" with its bytes for a file, "name@" with the link's target for
/// a symbolic link (not followed), and "name|fifo", "name|socket", "name|char" or
/// "name|block", with no bytes, for anything else, which is never opened.
using Tree = std::map<std::string, Bytes>;

Tree tree_of(const std::filesystem::path& root);

/// The regular files of `tree` alone.
Tree files_of(const Tree& tree);

/// The names and sizes of `tree`, one a line, for failure messages.
std::string describe(const Tree& tree);

}  // namespace d88test

#endif  // TESTING_TREE_H
