/*
 * Turns a directory into a sorted map from names to bytes, so that a test can compare whole trees
 * with == and print them. tree_of reads the disk once; files_of and describe work on that map
 * alone, and files_of relies on the marks tree_of put in the names.
 */
#include "testing/tree.h"

namespace d88test {

namespace fs = std::filesystem;

Tree tree_of(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).generic_string();
    // Asked first because is_directory() and the other tests follow a link and would report what
    // it points at.
    if (entry.is_symlink()) {
      const std::string target = fs::read_symlink(entry.path()).string();
      tree[name + "@"] = Bytes(target.begin(), target.end());
    } else if (entry.is_directory()) {
      tree[name + "/"] = {};
    } else if (entry.is_fifo()) {
      tree[name + "|fifo"] = {};
    } else if (entry.is_socket()) {
      tree[name + "|socket"] = {};
    } else if (entry.is_character_file()) {
      tree[name + "|char"] = {};
    } else if (entry.is_block_file()) {
      tree[name + "|block"] = {};
    } else {
      tree[name] = read_file(entry.path());
    }
  }
  return tree;
}

Tree files_of(const Tree& tree) {
  Tree files;
  for (const auto& [name, bytes] : tree) {
    if (name.back() != '/' && name.back() != '@' && name.find('|') == std::string::npos) {
      files.emplace(name, bytes);
    }
  }
  return files;
}

std::string describe(const Tree& tree) {
  std::string text;
  for (const auto& [name, bytes] : tree) {
    text += "  " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return text;
}

}  // namespace d88test
