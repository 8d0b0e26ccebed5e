// verify and dat as a second front end calls them: the D88 files and the DAT as bytes in
// memory, the DAT written to memory, and the verdicts and what they met compared field by
// field, with no file system.

#include "commands/verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "commands/dat.h"
#include "patch/crc32.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

// Builds the disk afresh on each call and returns it by value, so a caller may move it into a
// source.
Bytes good_disk() { return six_file_disk::game_disk().build(); }

/// The good disk with one byte of its file 1 changed: the same size, another CRC-32.
Bytes edited_disk() {
  return six_file_disk::game_disk()
      .file(1, 3, 0x08, six_file_disk::flipped(six_file_disk::kFile1, 10))
      .build();
}

// The name given here is what the results show for the DAT, and the text is taken byte for byte.
Source bytes_of(const std::string& name, const std::string& text) {
  return Source::in_memory(name, Bytes(text.begin(), text.end()));
}

/// A DAT in clrmamepro's text with one entry: the whole good disk, by its size and CRC-32.
Source text_dat() {
  const Bytes disk = good_disk();
  // Eight hexadecimal digits and the terminating null. The format pads with zeros, so 0x1234 is
  // written 00001234 and the length is always the same.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", bps::crc32(disk.data(), disk.size()));
  return bytes_of("good.dat", "game (\n\tname \"the good disk\"\n\trom ( name good.d88 size " +
                                  std::to_string(disk.size()) + " crc " + crc + " )\n)\n");
}

TEST(VerifyCommandTest, AMatchIsVerifiedAndAMismatchNamesTheEntriesOfItsSize) {
  VerifyRequest request;
  // Both dumps have the size in the DAT but just the first has its CRC-32, so one run gives a
  // match and a mismatch.
  request.inputs = {Source::in_memory("good.d88", good_disk()),
                    Source::in_memory("edited.d88", edited_disk())};
  request.dats = {text_dat()};
  const VerifyResult result = verify(request);
  EXPECT_TRUE(result.report.notices().empty());
  // A dump that does not match is a result, not trouble; all_verified() is what tells the two
  // outcomes apart.
  EXPECT_FALSE(result.trouble());
  EXPECT_FALSE(result.all_verified());
  ASSERT_EQ(result.dats.dats.size(), 1u);
  EXPECT_EQ(result.dats.arguments[0], "good.dat");
  EXPECT_EQ(result.dats.shown[0], "good.dat");
  ASSERT_EQ(result.dumps.size(), 2u);

  const CheckedDump& good = result.dumps[0];
  EXPECT_EQ(good.argument, "good.d88");
  EXPECT_TRUE(good.checked());
  EXPECT_TRUE(good.report.notices().empty());
  EXPECT_EQ(good.verdict.verdict, Verdict::kWholeFile);
  // Indices into the DATs and into the games of that DAT, counted from 0. For a dump that matches
  // nothing, the DAT index is -1.
  EXPECT_EQ(good.verdict.entry.dat, 0);
  EXPECT_EQ(good.verdict.entry.game, 0);

  const CheckedDump& edited = result.dumps[1];
  EXPECT_EQ(edited.shown, "edited.d88");
  EXPECT_TRUE(edited.checked());
  EXPECT_EQ(edited.verdict.verdict, Verdict::kNotVerified);
  EXPECT_EQ(edited.verdict.entry.dat, -1);
  EXPECT_TRUE(edited.verdict.disks.empty());  // the DAT says nothing of its files
  // The entry is offered because the sizes agree. The lookup by name finds nothing, since the dump
  // is edited.d88 and the entry good.d88.
  ASSERT_EQ(edited.verdict.same_size.size(), 1u);
  EXPECT_EQ(edited.verdict.same_size[0].game, 0);
  EXPECT_TRUE(edited.verdict.same_name.empty());
}

TEST(VerifyCommandTest, AgainstTheDatThatDatWritesTheFileThatDiffersIsNamed) {
  MemorySink sink;
  DatRequest written;
  written.inputs = {Source::in_memory("good.d88", good_disk())};
  written.output = WholeOutput::to_sink("the DAT", sink);
  // Asks for the disk's files in the DAT as well. With the handwritten DAT above, which lists
  // none, verify had no findings for the disk; here it can name the file that differs.
  written.files = true;
  const DatResult dat_result = dat(written);
  EXPECT_TRUE(dat_result.report.notices().empty());
  EXPECT_TRUE(dat_result.written);
  EXPECT_FALSE(dat_result.bad_request);
  EXPECT_EQ(dat_result.dumps, 1u);
  EXPECT_EQ(dat_result.shown, "standard output");
  const std::string xml(sink.bytes().begin(), sink.bytes().end());
  // Streams the whole DAT into the failure message, since the sink's contents are not otherwise
  // shown.
  EXPECT_NE(xml.find("<name>talvenrode</name>"), std::string::npos) << xml;

  VerifyRequest request;
  // The edited disk goes under the good one's name on purpose, so that the match by name is tried
  // too.
  request.inputs = {Source::in_memory("good.d88", good_disk()),
                    Source::in_memory("good.d88", edited_disk())};
  // Feeds the DAT just written straight back in, so writer and reader are checked against each
  // other.
  request.dats = {Source::in_memory("ref.dat", sink.bytes())};
  const VerifyResult result = verify(request);
  EXPECT_TRUE(result.report.notices().empty());
  ASSERT_EQ(result.dumps.size(), 2u);
  EXPECT_EQ(result.dumps[0].verdict.verdict, Verdict::kWholeFile);
  // The qualified name is needed: inside this namespace VerifyResult is the command's own result,
  // while this is the verdict on one dump.
  const talvenrode::VerifyResult& edited = result.dumps[1].verdict;
  EXPECT_EQ(edited.verdict, Verdict::kNotVerified);
  ASSERT_EQ(edited.disks.size(), 1u);
  const DiskFinding& disk = edited.disks[0];
  EXPECT_EQ(disk.image, 0);
  EXPECT_FALSE(disk.is_known());
  // The disk matches no entry as a whole, yet it is still set against one, and that is how its
  // files could be compared.
  EXPECT_GE(disk.entry.dat, 0);
  // Of the six files, just the one that differs is listed.
  ASSERT_EQ(disk.files.size(), 1u);
  const FileMismatch& file = disk.files[0];
  EXPECT_EQ(file.name, "000/FILE0001");
  EXPECT_TRUE(file.dump.present);
  EXPECT_TRUE(file.entry.present);
  EXPECT_EQ(file.dump.size, six_file_disk::kFile1.size());
  EXPECT_EQ(file.entry.size, six_file_disk::kFile1.size());
  EXPECT_EQ(file.entry.crc32,
            bps::crc32(six_file_disk::kFile1.data(), six_file_disk::kFile1.size()));
  // The sizes are equal on both sides, so the CRC-32 is the one thing that shows the change.
  EXPECT_NE(file.dump.crc32, file.entry.crc32);
  EXPECT_EQ(edited.same_name.size(), 1u);  // both dumps are called good.d88
}

// What keeps verify from reading a DAT, or the request from being met: said before any
// D88 file is read, and no D88 file is.
struct Refused {
  const char* name;
  std::vector<Source> inputs;
  std::vector<Source> dats;
  DatFileFault fault;
  // Counted from 1; 0 where the fault is in the request and not in a line of a DAT.
  int line;
};

TEST(VerifyCommandTest, ADatThatIsNoneOrStandardInputTwiceIsRefusedBeforeAnyDump) {
  const Refused cases[] = {
      {"no DAT",
       {Source::in_memory("good.d88", good_disk())},
       {text_dat(), bytes_of("bad.dat", "game (\n name a\n rom ( name b crc 00000000 )\n)\n")},
       DatFileFault::kNotADat,
       3},
      {"standard input twice",
       {Source::named("-"), Source::named("-")},
       {text_dat()},
       DatFileFault::kStandardInputTwice,
       0},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.name);
    // Inputs first, then DATs. Both are vectors of Source, so swapping them would compile without
    // complaint.
    const VerifyResult result = verify({refused.inputs, refused.dats});
    EXPECT_TRUE(result.trouble());
    // No dump is listed, not even the good one of the first case.
    EXPECT_TRUE(result.dumps.empty());
    ASSERT_EQ(result.report.notices().size(), 1u);
    const auto& notice = result.report.notices()[0];
    EXPECT_EQ(notice.severity, Severity::kError);
    ASSERT_TRUE(std::holds_alternative<DatFileProblem>(notice.problem));
    const DatFileProblem& problem = std::get<DatFileProblem>(notice.problem);
    EXPECT_EQ(problem.fault, refused.fault);
    EXPECT_EQ(problem.line, refused.line);
    if (refused.fault == DatFileFault::kNotADat) {
      EXPECT_EQ(problem.shown, "bad.dat");
      EXPECT_EQ(problem.reason, "rom \"b\" has no size");
    }
  }
}

TEST(VerifyCommandTest, ADumpThatCannotBeReadIsTroubleAndTheOthersAreStillChecked) {
  VerifyRequest request;
  // Ten bytes cannot hold a D88 header. The bad dump comes first, so the good one after it shows
  // that the run goes on.
  request.inputs = {Source::in_memory("short.d88", Bytes(10, 0)),
                    Source::in_memory("good.d88", good_disk())};
  request.dats = {text_dat()};
  const VerifyResult result = verify(request);
  // The fault is kept in the dump's own report and not in that of the run, so trouble() has to
  // take in the dumps as well.
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.trouble());
  EXPECT_FALSE(result.all_verified());
  ASSERT_EQ(result.dumps.size(), 2u);
  const CheckedDump& unread = result.dumps[0];
  EXPECT_FALSE(unread.checked());
  ASSERT_EQ(unread.report.notices().size(), 1u);
  // A dump's report holds one type of problem, so its fields are read directly, without std::get.
  EXPECT_EQ(unread.report.notices()[0].problem.fault, InputFault::kShorterThanHeader);
  EXPECT_EQ(unread.report.notices()[0].problem.shown, "short.d88");
  EXPECT_TRUE(result.dumps[1].checked());
  EXPECT_EQ(result.dumps[1].verdict.verdict, Verdict::kWholeFile);
}

TEST(DatCommandTest, StandardInputTwiceIsABadRequestAndNothingIsWritten) {
  MemorySink sink;
  DatRequest request;
  // The same fault that verify gives for this, but dat also marks it as a bad request. The sink
  // must stay empty, so the refusal comes before any output.
  request.inputs = {Source::named("-"), Source::named("-")};
  request.output = WholeOutput::to_sink("the DAT", sink);
  const DatResult result = dat(request);
  EXPECT_TRUE(result.bad_request);
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(sink.bytes().empty());
  ASSERT_EQ(result.report.notices().size(), 1u);
  ASSERT_TRUE(std::holds_alternative<DatFileProblem>(result.report.notices()[0].problem));
  EXPECT_EQ(std::get<DatFileProblem>(result.report.notices()[0].problem).fault,
            DatFileFault::kStandardInputTwice);
}

}  // namespace
}  // namespace talvenrode::commands
