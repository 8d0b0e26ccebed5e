// insert as a second front end calls it: the D88 file and the edited files as bytes in
// memory, the new D88 file into memory, and what it changed, refused and met compared
// field by field, with no file system.

#include "commands/insert.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "d88/d88_file.h"
#include "disk/catalogue.h"
#include "disk/layout.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

/// Every used slot of every disk of the game in `file`, read by the reader alone as one
/// run of sector reads from where its catalogue entry says: by path, its entry and bytes.
struct Slot {
  CatalogueEntry entry;
  // Left empty when the whole run could not be read.
  Bytes bytes;
};
// Goes round insert and extract altogether, so that a mistake in insert's own reading cannot hide
// one in its writing.
std::map<std::string, Slot> read_back(const Bytes& file) {
  std::map<std::string, Slot> slots;
  d88::D88File d88;
  if (!d88.open_memory(file.data(), file.size())) return slots;
  for (int i = 0; i < d88.image_count(); ++i) {
    Catalogue catalogue;
    // The image has to be selected before its catalogue is read, and || keeps to that order. An
    // image that is no disk of the game is skipped.
    if (!d88.select_image(i) || read_catalogue(d88, catalogue) != DiskCheck::kGameDisk) continue;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const CatalogueEntry entry = catalogue.entry(slot);
      // A size of 0 marks a slot that is not used.
      if (entry.size == 0) continue;
      // The read starts at the first data sector of the start track, so it has to cover what lies
      // before the file as well. For slot 3 that is 0x800 + 100 = 2,148 bytes, of which the first
      // 2,048 are dropped below.
      const int wanted = entry.start_offset + entry.size;
      Bytes run(static_cast<std::size_t>(wanted), 0);
      const int got = d88.read_sectors(entry.start_track, first_data_sector(entry.start_track),
                                       kDataSectors, run.data(), wanted);
      if (got != wanted) run.clear();
      // The conditional matters: after a short read `run` is empty, and stepping start_offset into
      // it would be invalid. The key has the form the edited files are given by, such as
      // 000/FILE0003.
      slots[output_path(Layout::kImageDirectories, i, catalogue.disk_number(), slot)] = {
          entry, got == wanted ? Bytes(run.begin() + entry.start_offset, run.end()) : Bytes()};
    }
  }
  return slots;
}

// Built once and shared, so the request's input and the later comparisons start from the same
// bytes.
const Bytes& six_file_disk_bytes() {
  static const Bytes bytes = six_file_disk::game_disk().build();
  return bytes;
}

/// The six-file disk in memory, `files` put back into it, the output into `sink`.
InsertRequest request_of(std::vector<GivenFile> files, MemorySink& sink,
                         const InsertOptions& options = {}) {
  InsertRequest request;
  request.input = Source::in_memory("disk.d88", six_file_disk_bytes());
  request.edits = Edits::given(std::move(files), options);
  // The sink stays the caller's, who looks into it after insert has returned. The tests expect the
  // output to be named "standard output" in results and problems, not by the text passed here.
  request.output = WholeOutput::to_sink("the D88 file", sink);
  return request;
}

// Has the 100 bytes of the original with a single one changed, so the file can go back to the same
// place.
const Bytes kEdited3 = six_file_disk::flipped(six_file_disk::kFile3, 10);

TEST(InsertCommandTest, WritesTheEditedFileWhereItLiesIntoMemory) {
  MemorySink sink;
  const InsertResult result = insert(
      request_of({{"000/FILE0003", kEdited3}, {"000/FILE0000", six_file_disk::kFile0}}, sink));
  ASSERT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.output, "standard output");
  // FILE0000 is given with the bytes it already has, so it counts as unchanged and makes no entry
  // among the changes.
  ASSERT_EQ(result.planned.changes.size(), 1u);
  const FileChange& change = result.planned.changes[0];
  EXPECT_EQ(change.image, 0);
  EXPECT_EQ(change.disk_number, 1);
  EXPECT_EQ(change.slot, 3);
  EXPECT_EQ(change.old_size, 100);
  EXPECT_EQ(change.new_size, 100);
  EXPECT_EQ(change.placement, Placement::kInPlace);
  EXPECT_EQ(change.track, 4);
  EXPECT_EQ(change.offset, 0x800);
  // The figures account for the six slots: 1 changed, 0 added, 1 unchanged and 4 absent. Absent
  // means no edited file was given for the slot; the disk then keeps its own.
  const InsertFigures& figures = result.planned.figures;
  EXPECT_EQ(figures.changed, 1u);
  EXPECT_EQ(figures.added, 0u);
  EXPECT_EQ(figures.unchanged, 1u);
  EXPECT_EQ(figures.absent, 4u);
  EXPECT_EQ(figures.not_read, 0u);

  // The new D88 file: the edited bytes where the entry puts them, the rest as it was.
  ASSERT_EQ(sink.bytes().size(), six_file_disk_bytes().size());
  // Not constant, because the edit is put into it below. It then serves as the picture of what the
  // new file should hold.
  std::map<std::string, Slot> before = read_back(six_file_disk_bytes());
  const std::map<std::string, Slot> after = read_back(sink.bytes());
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(after.at("000/FILE0003").entry.start_track, 4);
  EXPECT_EQ(after.at("000/FILE0003").entry.start_offset, 0x800);
  EXPECT_EQ(after.at("000/FILE0003").bytes, kEdited3);
  before.at("000/FILE0003").bytes = kEdited3;
  for (const auto& [path, slot] : before) {
    SCOPED_TRACE(path);
    EXPECT_EQ(after.at(path).bytes, slot.bytes);
  }
  // Comparing the slots alone would miss a change outside them. One differing byte in the whole
  // file shows that headers, catalogue and free sectors are as they were.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < sink.bytes().size(); ++i) {
    differing += sink.bytes()[i] != six_file_disk_bytes()[i] ? 1 : 0;
  }
  EXPECT_EQ(differing, 1u);
}

TEST(InsertCommandTest, ADryRunPlansAllAndWritesNothing) {
  MemorySink sink;
  InsertRequest request = request_of({{"000/FILE0003", kEdited3}}, sink);
  request.dry_run = true;
  const InsertResult result = insert(request);
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_EQ(result.planned.changes.size(), 1u);
  // Only one of the six files is given here, so five are absent.
  EXPECT_EQ(result.planned.figures.absent, 5u);

  // With no output at all there is nothing to name either.
  request.output.reset();
  const InsertResult unnamed = insert(request);
  EXPECT_TRUE(unnamed.report.notices().empty());
  EXPECT_FALSE(unnamed.written);
  EXPECT_EQ(unnamed.output, "");
  EXPECT_EQ(unnamed.planned.changes.size(), 1u);
}

struct RefusedCase {
  const char* name;
  std::vector<GivenFile> files;
  InsertOptions options;
  RefusalKind kind;
  std::string path;
  // The size of the edited file given, which the refusal repeats.
  std::uint64_t size;
};

// Lets a file take more sectors than it has now. Without it FILE0000 may fill 512 bytes, so 700
// are refused; with it the bound is 2,048, where the next file begins.
InsertOptions growing() {
  InsertOptions options;
  options.grow = true;
  return options;
}

TEST(InsertCommandTest, RefusesAFileThatBreaksARuleAndWritesNothing) {
  const RefusedCase cases[] = {
      {"empty", {{"000/FILE0003", {}}}, {}, RefusalKind::kEmpty, "000/FILE0003", 0},
      {"too large",
       {{"000/FILE0003", Bytes(70000, 1)}},
       {},
       RefusalKind::kTooLarge,
       "000/FILE0003",
       70000},
      {"no room",
       {{"000/FILE0000", d88test::pattern(700, 9)}},
       {},
       RefusalKind::kNoRoom,
       "000/FILE0000",
       700},
      {"overwrites the next file",
       {{"000/FILE0000", d88test::pattern(2100, 9)}},
       growing(),
       RefusalKind::kOverwritesFile,
       "000/FILE0000",
       2100},
  };
  for (const RefusedCase& refused : cases) {
    SCOPED_TRACE(refused.name);
    MemorySink sink;
    std::vector<GivenFile> files = refused.files;
    // A file that breaks no rule goes along in each case, to show that one refusal holds back the
    // whole output.
    files.push_back({"000/FILE0001", six_file_disk::kFile1});
    const InsertResult result = insert(request_of(files, sink, refused.options));
    EXPECT_TRUE(result.report.failed());
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(sink.bytes().empty());
    // The refusal comes first, and a second notice then says that nothing was written.
    ASSERT_EQ(result.report.notices().size(), 2u);
    const Notice<InsertProblem>& first = result.report.notices()[0];
    EXPECT_EQ(first.severity, Severity::kError);
    const auto* problem = std::get_if<EditProblem>(&first.problem);
    ASSERT_NE(problem, nullptr);
    // Edits given in memory have no directory to name.
    EXPECT_EQ(problem->directory, "");
    EXPECT_EQ(problem->layout, Layout::kImageDirectories);
    const auto* refusal = std::get_if<Refusal>(&problem->found);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->kind, refused.kind);
    EXPECT_EQ(refusal->path, refused.path);
    EXPECT_EQ(refusal->image, 0);
    EXPECT_EQ(refusal->size, refused.size);
    // The figures for room belong to this kind of refusal, so they are asked for only here, as
    // those for overlap are below. FILE0000 has 300 bytes in two sectors of 256, hence 512.
    if (refused.kind == RefusalKind::kNoRoom) {
      EXPECT_EQ(refusal->room().room, 512);
      EXPECT_EQ(refusal->room().grow_room, 2048);
    }
    if (refused.kind == RefusalKind::kOverwritesFile) {
      EXPECT_EQ(refusal->overwrites().others, std::vector<std::string>{"000/FILE0001"});
      // FILE0001 begins 2,048 bytes after FILE0000, so a file of 2,100 would run 52 bytes into it.
      EXPECT_EQ(refusal->overwrites().overlap, 2100 - 2048);
    }
    const auto* nothing = std::get_if<WriteProblem>(&result.report.notices()[1].problem);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->fault, WriteFault::kNothingWritten);
    EXPECT_EQ(nothing->name, "standard output");
  }
}

struct MetCase {
  const char* name;
  std::vector<GivenFile> files;
  Severity severity;
  // The position in the variant, so it depends on the order of the alternatives: 0 is NotRead, as
  // the next test shows by type.
  std::size_t kind;  // of EditProblem::found
  bool written;
};

TEST(InsertCommandTest, SaysWhatItMetInTheEditedFiles) {
  const MetCase cases[] = {
      // Slot 9 is not used: the file is left out, and the rest goes in.
      {"no such slot",
       {{"000/FILE0003", kEdited3}, {"000/FILE0009", Bytes(10, 1)}},
       Severity::kWarning,
       0,
       true},
      // Laid out flat, where directories per image are read.
      {"flat", {{"FILE0003", kEdited3}}, Severity::kError, 2, false},
  };
  for (const MetCase& met : cases) {
    SCOPED_TRACE(met.name);
    MemorySink sink;
    const InsertResult result = insert(request_of(met.files, sink));
    // Only the first notice is looked at, and the number is left open, since a refused case may
    // add others after it.
    ASSERT_FALSE(result.report.notices().empty());
    const Notice<InsertProblem>& first = result.report.notices()[0];
    EXPECT_EQ(first.severity, met.severity);
    const auto* problem = std::get_if<EditProblem>(&first.problem);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->found.index(), met.kind);
    EXPECT_EQ(result.written, met.written);
    // The sink is filled exactly when the result says so: leaving out one unknown slot still
    // writes the rest, while a wrong layout writes nothing.
    EXPECT_EQ(sink.bytes().empty(), !met.written);
  }
}

TEST(InsertCommandTest, NotReadSaysWhichFileAndWhy) {
  MemorySink sink;
  const InsertResult result =
      insert(request_of({{"000/FILE0003", kEdited3}, {"000/FILE0009", Bytes(10, 1)}}, sink));
  ASSERT_EQ(result.report.notices().size(), 1u);
  // std::get throws if the variant holds something else, which fails the test just as an assertion
  // would.
  const auto& problem = std::get<EditProblem>(result.report.notices()[0].problem);
  const NotRead& file = std::get<NotRead>(problem.found);
  EXPECT_EQ(file.path, "000/FILE0009");
  EXPECT_EQ(file.why, NotRead::Why::kNoSuchSlot);
  EXPECT_EQ(result.planned.figures.not_read, 1u);
  // A file for an unused slot is a warning, counted in not_read, and the insertion still succeeds.
  EXPECT_FALSE(result.report.failed());
}

TEST(InsertCommandTest, StopsAtTheFirstThingThatCannotBeDone) {
  // A D88 file that is none: nothing is planned.
  {
    MemorySink sink;
    InsertRequest request = request_of({{"000/FILE0003", kEdited3}}, sink);
    // Replaces the good disk with too few bytes for a header. The edit itself is valid, so the one
    // notice can come only from the input.
    request.input = Source::in_memory("short.d88", Bytes(100, 0));
    const InsertResult result = insert(request);
    ASSERT_EQ(result.report.notices().size(), 1u);
    const auto& problem = std::get<InputProblem>(result.report.notices()[0].problem);
    EXPECT_EQ(problem.fault, InputFault::kShorterThanHeader);
    EXPECT_EQ(problem.shown, "short.d88");
    EXPECT_TRUE(result.planned.changes.empty());
    EXPECT_TRUE(sink.bytes().empty());
  }
  // The caller's own check before reading says no: nothing is read, nothing reported.
  {
    MemorySink sink;
    InsertRequest request = request_of({{"000/FILE0003", kEdited3}}, sink);
    // Counts the calls, so the test shows that the check was asked once and not merely that
    // nothing happened.
    int asked = 0;
    request.before_reading = [&asked] {
      ++asked;
      return false;
    };
    const InsertResult result = insert(request);
    EXPECT_EQ(asked, 1);
    // A "no" from the caller is not a problem of insert's, so the report stays empty; the caller
    // can tell only from `written` being false.
    EXPECT_TRUE(result.report.notices().empty());
    EXPECT_TRUE(result.planned.changes.empty());
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(sink.bytes().empty());
  }
}

}  // namespace
}  // namespace talvenrode::commands
