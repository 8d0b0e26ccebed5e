/*
 * Checks that talvenrode::format gives back the whole text on both sides of 255 characters,
 * brackets included: words of 252 to 255 make results of 254 to 257.
 */
#include "classic/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Format, GivesTheWholeTextAtAnyLength) {
  // Around 255 characters, the most formatted in one pass.
  for (std::size_t length : {0u, 1u, 252u, 253u, 254u, 255u, 5000u}) {
    SCOPED_TRACE(length);
    std::string word(length, 'x');
    if (length > 0) word.back() = 'y';
    EXPECT_EQ(talvenrode::format("[%s]", word.c_str()), "[" + word + "]");
  }
  EXPECT_EQ(talvenrode::format("%-8s TR=%02d", "FILE0000", 7), "FILE0000 TR=07");
}

}  // namespace
