#ifndef TESTS_EXPECT_JSON_H
#define TESTS_EXPECT_JSON_H

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

/// Adds to `lines` a line for each value of `got` that differs from `expected`, naming its
/// path in the document (".images[1].files[0].size") and both values, and for each key or
/// item that one has and the other has not.
inline void json_differences(const nlohmann::json& got, const nlohmann::json& expected,
                             const std::string& where, std::string& lines) {
  if (expected.is_object() && got.is_object()) {
    for (const auto& [key, value] : expected.items()) {
      if (!got.contains(key)) {
        lines += where + "." + key + " missing; expected " + value.dump() + "\n";
      } else {
        json_differences(got[key], value, where + "." + key, lines);
      }
    }
    for (const auto& [key, value] : got.items()) {
      if (!expected.contains(key))
        lines += where + "." + key + " not expected: " + value.dump() + "\n";
    }
  } else if (expected.is_array() && got.is_array()) {
    const std::size_t common = std::min(got.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
      json_differences(got[i], expected[i], where + "[" + std::to_string(i) + "]", lines);
    }
    for (std::size_t i = common; i < got.size(); ++i) {
      lines += where + "[" + std::to_string(i) + "] not expected: " + got[i].dump() + "\n";
    }
    for (std::size_t i = common; i < expected.size(); ++i) {
      lines += where + "[" + std::to_string(i) + "] missing; expected " + expected[i].dump() + "\n";
    }
  } else if (got != expected) {
    lines += (where.empty() ? std::string("the document") : where) + ": got " + got.dump() +
             ", expected " + expected.dump() + "\n";
  }
}

/// Whether `got` is `expected`; where not, the message is their differences, a line each,
/// rather than two documents to compare by eye: EXPECT_TRUE(same_json(got, expected)).
inline ::testing::AssertionResult same_json(const nlohmann::json& got,
                                            const nlohmann::json& expected) {
  std::string lines;
  json_differences(got, expected, "", lines);
  if (lines.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the JSON differs:\n" << lines;
}

#endif  // TESTS_EXPECT_JSON_H
