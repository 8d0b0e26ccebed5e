// Whatever a command's run throws ends it with one line naming the command and a
// failure status, never an abort: a stream that throws on a failed write stands for
// whatever may be thrown.

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "classic/extraction.h"
#include "info/d88_info.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "toolkit/toolkit.h"

namespace {

/// A stream buffer that takes no byte.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

using Run = int (*)(const std::string& d88, std::ostream& out, std::ostream& err);

struct ThrowingCase {
  const char* program;
  Run run;
};

int classic(const std::string& d88, std::ostream& out, std::ostream& err) {
  const char* const argv[] = {"talvenrode-extract", d88.c_str(), nullptr};
  return talvenrode::run_extraction(2, argv, out, err, false);
}

int toolkit(const std::string& d88, std::ostream& out, std::ostream& err) {
  const char* const argv[] = {"talvenrode", "list", d88.c_str(), nullptr};
  return talvenrode::run_toolkit(3, argv, out, err, {});
}

int info(const std::string& d88, std::ostream& out, std::ostream& err) {
  const char* const argv[] = {"d88info", d88.c_str(), nullptr};
  return d88info::run_d88info(2, argv, out, err);
}

TEST(FailedRun, WhatARunThrowsEndsItWithOneLine) {
  TempDir temp;
  // An image with no tracks is no disk of the game: each command prints a line of it,
  // and the classic one writes no file.
  const std::string d88 = (temp.path() / "blank.d88").u8string();
  ASSERT_TRUE(d88test::write_file(d88, d88test::ImageBuilder().name("BLANK").build()));
  const ThrowingCase cases[] = {
      {"talvenrode-extract", classic}, {"talvenrode", toolkit}, {"d88info", info}};
  for (const ThrowingCase& c : cases) {
    SCOPED_TRACE(c.program);
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    out.exceptions(std::ios::badbit);
    std::ostringstream err;
    EXPECT_EQ(c.run(d88, out, err), 1);
    const std::string said = err.str();
    EXPECT_EQ(said.rfind(std::string(c.program) + ": ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

}  // namespace
