#ifndef TESTS_EXPECT_TREE_H
#define TESTS_EXPECT_TREE_H

#include <gtest/gtest.h>

#include "testing/tree.h"

/// Fails the test, saying what differs, unless `got` is `expected`: the names and sizes
/// of both trees, and a hex dump of each file whose bytes differ.
inline void expect_tree(const d88test::Tree& got, const d88test::Tree& expected) {
  using d88test::describe;
  EXPECT_EQ(got.size(), expected.size()) << "got\n"
                                         << describe(got) << "expected\n"
                                         << describe(expected);
  for (const auto& [name, bytes] : expected) {
    const auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << "missing " << name << "; got\n" << describe(got);
    } else if (it->second != bytes) {
      ADD_FAILURE() << name << " differs; got\n"
                    << d88test::hex_dump(it->second) << "expected\n"
                    << d88test::hex_dump(bytes);
    }
  }
}

#endif  // TESTS_EXPECT_TREE_H
