// patch create as a second front end calls it: the D88 files, or the original and the
// edited files, as bytes in memory, the patch into memory, and its manifest, figures and
// refusals compared field by field, with no file system.

#include "commands/patch_create.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "commands/insert.h"
#include "patch/bps_decode.h"
#include "patch/crc32.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

// The insert run, the edits given to patch create and the expected CRC-32 of the changed file all
// use this one value. The manifest check reads its first 100 bytes, so it must not get shorter
// than that.
const Bytes kEdited3 = six_file_disk::flipped(six_file_disk::kFile3, 10);

// Built on the first call and kept, so that data() and size(), taken in separate calls, belong to
// one buffer.
const Bytes& original_bytes() {
  static const Bytes bytes = six_file_disk::game_disk().build();
  return bytes;
}

/// The six-file disk with slot 3 edited, as insert writes it.
const Bytes& modified_bytes() {
  // The lambda runs once, on first use, so a failing insert is reported in whichever test asks
  // first; later tests just get the same bytes. It returns by value, which lets the bytes outlive
  // the local sink.
  static const Bytes bytes = [] {
    MemorySink sink;
    InsertRequest request;
    request.input = Source::in_memory("disk.d88", original_bytes());
    request.edits = Edits::given({{"000/FILE0003", kEdited3}}, {});
    request.output = WholeOutput::to_sink("the D88 file", sink);
    EXPECT_TRUE(insert(request).written);
    return sink.bytes();
  }();
  return bytes;
}

// Leaves both `modified` and `edits` unset: a test sets one of them to choose how the changed disk
// is given. The patch goes into the caller's sink, which the test reads after the command has run.
PatchCreateRequest request_of(MemorySink& sink) {
  PatchCreateRequest request;
  request.original = Source::in_memory("disk.d88", original_bytes());
  request.output = WholeOutput::to_sink("the patch", sink);
  return request;
}

/// The patch in `sink` applied to the original.
Bytes applied(MemorySink& sink) {
  // Checks the patch by what it makes rather than by its own bytes, so a different but equally
  // valid encoding would still pass. The check on the result is an EXPECT because an ASSERT cannot
  // be used in a function that returns a value.
  const bps::ApplyResult result = bps::apply_patch(
      sink.bytes().data(), sink.bytes().size(), original_bytes().data(), original_bytes().size());
  EXPECT_TRUE(result.ok());
  return result.target;
}

// Shared by both ways of giving the change, since a whole edited D88 file and a list of edits must
// lead to the same manifest. An ASSERT that fails here leaves this helper, not the test that
// called it.
void expect_manifest_of_slot_3(const PatchCreateResult& result) {
  EXPECT_EQ(result.manifest.source_size, original_bytes().size());
  // The source size and CRC-32 are of the whole D88 file, while the CRC-32s further down are of a
  // single file's contents.
  EXPECT_EQ(result.manifest.source_crc,
            bps::crc32(original_bytes().data(), original_bytes().size()));
  EXPECT_EQ(result.manifest.target_size, modified_bytes().size());
  // Must hold before files[0] is read; it also shows that the five untouched files are not listed.
  ASSERT_EQ(result.manifest.files.size(), 1u);
  const ManifestFile& file = result.manifest.files[0];
  EXPECT_EQ(file.image, 0);
  EXPECT_EQ(file.slot, 3);
  EXPECT_EQ(file.name, "FILE0003");
  EXPECT_EQ(file.before.crc32, bps::crc32(six_file_disk::kFile3.data(), 100));
  EXPECT_EQ(file.after.crc32, bps::crc32(kEdited3.data(), 100));
  EXPECT_EQ(file.after.entry.start_track, 4);
  EXPECT_EQ(file.after.entry.start_offset, 0x800);
  // Six files on the disk less the one edited: 6 - 1 = 5.
  EXPECT_EQ(result.unchanged, 5u);
}

TEST(PatchCreateCommandTest, MakesAPatchFromOneD88FileToAnotherInMemory) {
  MemorySink sink;
  PatchCreateRequest request = request_of(sink);
  request.modified = Source::in_memory("new.d88", modified_bytes());
  const PatchCreateResult result = patch_create(request);
  ASSERT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.output, "standard output");
  // There is no insert plan when the changed disk is given as a finished D88 file; the test with
  // edits expects one.
  EXPECT_FALSE(result.planned.has_value());
  expect_manifest_of_slot_3(result);
  // Closes the round trip: original plus patch must equal the modified disk byte for byte.
  EXPECT_EQ(applied(sink), modified_bytes());
}

TEST(PatchCreateCommandTest, MakesThePatchOfWhatInsertWouldWrite) {
  MemorySink sink;
  PatchCreateRequest request = request_of(sink);
  // The same path and bytes that modified_bytes() passes to insert, so the patch can be held
  // against insert's real output.
  request.edits = Edits::given({{"000/FILE0003", kEdited3}}, {});
  const PatchCreateResult result = patch_create(request);
  ASSERT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.written);
  // Stops the test before the optional is dereferenced on the next lines.
  ASSERT_TRUE(result.planned.has_value());
  ASSERT_EQ(result.planned->changes.size(), 1u);
  EXPECT_EQ(result.planned->changes[0].slot, 3);
  // The edits name one file of six, so the other five are counted as absent from them.
  EXPECT_EQ(result.planned->figures.absent, 5u);
  expect_manifest_of_slot_3(result);
  EXPECT_EQ(applied(sink), modified_bytes());
}

// Each case carries its own copy of the request, but the copies still write to one sink. The kind
// is an index into the variant, which lets cases with different problem types share one table.
struct RefusedCase {
  const char* name;
  PatchCreateRequest request;
  std::size_t kind;  // of PatchCreateProblem, for the first notice
  std::size_t notices;
};

// Default-constructs a Kind, puts it in the variant and asks for its index, so the table needs no
// hand-counted numbers and survives a reordering of the alternatives. Kind must be
// default-constructible.
template <typename Kind>
std::size_t kind_of() {
  return PatchCreateProblem(Kind{}).index();
}

TEST(PatchCreateCommandTest, RefusesAndWritesNothing) {
  MemorySink sink;
  PatchCreateRequest both_standard_input = request_of(sink);
  // Standard input can be read through just once, so two sources named "-" cannot both be met.
  both_standard_input.original = Source::named("-");
  both_standard_input.modified = Source::named("-");
  PatchCreateRequest not_d88 = request_of(sink);
  // 100 bytes are fewer than a D88 header takes, which is the fault looked for at the end of this
  // test. The modified disk is good, so the refusal can come from the original alone.
  not_d88.original = Source::in_memory("short.d88", Bytes(100, 0));
  not_d88.modified = Source::in_memory("new.d88", modified_bytes());
  PatchCreateRequest modified_not_d88 = request_of(sink);
  // The reverse of the case before: request_of has already set a good original, so the modified
  // one is what gets refused.
  modified_not_d88.modified = Source::in_memory("short.d88", Bytes(100, 0));
  PatchCreateRequest refused_edit = request_of(sink);
  // The path is one the disk has, but its new contents are empty, which is refused as kEmpty.
  refused_edit.edits = Edits::given({{"000/FILE0003", {}}}, {});
  const RefusedCase cases[] = {
      {"both from standard input", both_standard_input, kind_of<CreateProblem>(), 1},
      {"the original no D88 file", not_d88, kind_of<InputProblem>(), 1},
      {"the modified no D88 file", modified_not_d88, kind_of<InputProblem>(), 1},
      // The refusal, then that nothing was written to the patch.
      {"an edit refused", refused_edit, kind_of<EditProblem>(), 2},
  };
  for (const RefusedCase& refused : cases) {
    SCOPED_TRACE(refused.name);
    const PatchCreateResult result = patch_create(refused.request);
    EXPECT_TRUE(result.report.failed());
    EXPECT_FALSE(result.written);
    // The sink is shared by the cases and never cleared, so a write by an earlier case would show
    // here too.
    EXPECT_TRUE(sink.bytes().empty());
    // Guards both notices()[0] and back(), which need at least one notice.
    ASSERT_EQ(result.report.notices().size(), refused.notices);
    EXPECT_EQ(result.report.notices()[0].problem.index(), refused.kind);
    const PatchCreateProblem& last = result.report.notices().back().problem;
    if (refused.notices == 2) {
      ASSERT_TRUE(std::holds_alternative<WriteProblem>(last));
      EXPECT_EQ(std::get<WriteProblem>(last).fault, WriteFault::kNothingWritten);
      EXPECT_EQ(std::get<WriteProblem>(last).name, "standard output");
    }
  }
  // Runs the requests again to look at the details that differ by type. std::get throws on another
  // alternative; the loop has already compared the index of each first notice.
  const PatchCreateResult both = patch_create(both_standard_input);
  EXPECT_EQ(std::get<CreateProblem>(both.report.notices()[0].problem).fault,
            CreateFault::kBothStandardInput);
  const PatchCreateResult short_original = patch_create(not_d88);
  const auto& unread = std::get<InputProblem>(short_original.report.notices()[0].problem);
  EXPECT_EQ(unread.fault, InputFault::kShorterThanHeader);
  EXPECT_EQ(unread.shown, "short.d88");
  const PatchCreateResult refusal = patch_create(refused_edit);
  const auto& empty = std::get<EditProblem>(refusal.report.notices()[0].problem);
  EXPECT_EQ(std::get<Refusal>(empty.found).kind, RefusalKind::kEmpty);
}

}  // namespace
}  // namespace talvenrode::commands
