// A command's one whole output: to memory for a caller with no file system, to a path
// replaced whole, and never over a file the command reads.

#include "commands/whole_output.h"

#include <gtest/gtest.h>

#include "testing/image_builder.h"
#include "testing/temp_dir.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

// 1000 bytes, against the 10 in the files made below, so an output left as it was or only partly
// replaced cannot compare equal.
const Bytes kBytes = d88test::pattern(1000, 7);

TEST(WholeOutputTest, ASinkTakesTheBytesAndNamesItselfAsTold) {
  MemorySink sink;
  WholeOutput output = WholeOutput::to_sink("the D88 file", sink, "disk (patched).d88");
  Report<WriteProblem> report;
  ASSERT_TRUE(output.prepare(report));
  BytesContents contents(kBytes.data(), kBytes.size());
  // The name passed here is that of the bytes' source, used when they cannot be read; it is not
  // the output's name.
  ASSERT_TRUE(output.write(contents, "disk.d88", report));
  EXPECT_TRUE(report.notices().empty());
  EXPECT_EQ(sink.bytes(), kBytes);
  EXPECT_EQ(output.shown(), "disk (patched).d88");
  // A sink given by the caller counts as standard output, even with a name of its own to show.
  EXPECT_TRUE(output.to_standard_output());
}

/// Contents whose every piece cannot be had.
class UnreadableContents : public Contents {
 public:
  // Not zero, so that write has to ask for a piece and meets the failure.
  std::uint64_t size() const override { return 10; }
  const std::uint8_t* piece(std::uint64_t, std::size_t&, int& error) override {
    // A null piece signals the failure, and the errno value travels in the out parameter.
    error = EIO;
    return nullptr;
  }
};

TEST(WholeOutputTest, BytesThatCannotBeHadAreAFaultNamingTheirSource) {
  MemorySink sink;
  const WholeOutput output = WholeOutput::to_sink("the D88 file", sink);
  Report<WriteProblem> report;
  UnreadableContents contents;
  EXPECT_FALSE(output.write(contents, "disk.d88", report));
  ASSERT_EQ(report.notices().size(), 1u);
  const WriteProblem& problem = report.notices()[0].problem;
  EXPECT_EQ(problem.fault, WriteFault::kCannotReadSource);
  // This is the name handed to write, so a caller can tell a failed read from a failed output.
  EXPECT_EQ(problem.source, "disk.d88");
  EXPECT_EQ(problem.error, EIO);
}

TEST(WholeOutputTest, APathIsReplacedWholeUnlessItIsAFileBeingRead) {
  TempDir dir;
  const auto input = dir.path() / "in.d88";
  const auto other = dir.path() / "out.d88";
  ASSERT_TRUE(d88test::write_file(input, Bytes(10, 1)));
  ASSERT_TRUE(d88test::write_file(other, Bytes(10, 2)));
  // Both paths go through the same steps: the input must be turned away by apart_from, the other
  // must pass and be written.
  for (const auto& path : {input, other}) {
    SCOPED_TRACE(path.u8string());
    WholeOutput output = WholeOutput::named(path.u8string(), "the D88 file", nullptr);
    Report<WriteProblem> report;
    ASSERT_TRUE(output.prepare(report));
    // A false return comes with its notice already in the report, and the caller has to stop
    // before write.
    if (!output.apart_from(input, "the D88 file", report)) {
      ASSERT_EQ(report.notices().size(), 1u);
      EXPECT_EQ(report.notices()[0].problem.fault, WriteFault::kReplacesInput);
      // Neither prepare nor the refusal may have touched the file, so it still holds its ten
      // bytes.
      EXPECT_EQ(d88test::read_file(input), Bytes(10, 1));
      continue;
    }
    // Had apart_from let the input through, it would arrive here and fail.
    EXPECT_EQ(path, other);
    BytesContents contents(kBytes.data(), kBytes.size());
    ASSERT_TRUE(output.write(contents, "in.d88", report));
    EXPECT_EQ(d88test::read_file(other), kBytes);
  }
}

TEST(WholeOutputTest, ANameThatCannotBeWrittenIsRefusedBeforeAnyWork) {
  TempDir dir;
  // The output is named as the directory itself, which exists but is no regular file.
  WholeOutput output = WholeOutput::named(dir.path().u8string(), "the D88 file", nullptr);
  Report<WriteProblem> report;
  // The refusal comes from prepare, with no contents made yet, so a command can stop before it
  // does any work.
  EXPECT_FALSE(output.prepare(report));
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(report.notices()[0].problem.fault, WriteFault::kRefused);
  EXPECT_EQ(report.notices()[0].problem.output.problem, OutputProblem::kNotRegular);
}

}  // namespace
}  // namespace talvenrode::commands
