// diff as a second front end calls it: the two D88 files as bytes in memory, and the
// difference and what it met compared field by field, with no file system.

#include "commands/diff.h"

#include <gtest/gtest.h>

#include <variant>

#include "patch/crc32.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

// The names a.d88 and b.d88 are labels for bytes in memory, and notices show them to say which
// side they are about.
DiffRequest request_of(Bytes a, Bytes b) {
  return {Source::in_memory("a.d88", std::move(a)), Source::in_memory("b.d88", std::move(b))};
}

Bytes game_disk() { return six_file_disk::game_disk().build(); }

// Adds no track, so in a concatenated file it brings no catalogue or files of its own to the
// comparison.
Bytes other_image() { return d88test::ImageBuilder().name("OTHER").build(); }

TEST(DiffCommandTest, TheSameBytesAreTheSame) {
  const DiffResult result = diff(request_of(game_disk(), game_disk()));
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_EQ(result.outcome, DiffOutcome::kSame);
  EXPECT_TRUE(result.difference.same);
  EXPECT_TRUE(result.difference.images.empty());
}

// One case of each kind: an image's header, a file's bytes, an image on one side only.
struct Changed {
  const char* name;
  // The right-hand file; the left-hand one is the plain game_disk() in each case.
  Bytes b;
  int index;  // of the image that differs
  bool a_present, b_present;
  std::vector<HeaderField> fields;
  int slot;  // of the file that differs; -1: none
};

TEST(DiffCommandTest, EachChangeIsTheOneDifferenceFound) {
  // The edit keeps the file's size, so the catalogue entry stays the same and only the bytes
  // differ. It goes back into slot 1 on track 3 at offset 0x08, which is 8 * 256 = 2048 bytes into
  // the track, the start of its third 1024-byte sector.
  const Bytes edited = six_file_disk::flipped(six_file_disk::kFile1, 10);
  const Changed cases[] = {
      {"the name",
       six_file_disk::game_disk("RENAMED").build(),
       0,
       true,
       true,
       {HeaderField::kName},
       -1},
      {"a file's bytes",
       six_file_disk::game_disk().file(1, 3, 0x08, edited).build(),
       0,
       true,
       true,
       {},
       1},
      {"an image added", d88test::concat({game_disk(), other_image()}), 1, false, true, {}, -1},
  };
  for (const Changed& changed : cases) {
    SCOPED_TRACE(changed.name);
    const DiffResult result = diff(request_of(game_disk(), changed.b));
    EXPECT_TRUE(result.report.notices().empty());
    EXPECT_EQ(result.outcome, DiffOutcome::kDiffer);
    EXPECT_FALSE(result.difference.same);
    // Fatal on purpose: images[0] is read next, and would be out of bounds if nothing had been
    // found.
    ASSERT_EQ(result.difference.images.size(), 1u);
    const ImageDifference& image = result.difference.images[0];
    EXPECT_EQ(image.index, changed.index);
    EXPECT_EQ(image.a.present, changed.a_present);
    EXPECT_EQ(image.b.present, changed.b_present);
    EXPECT_EQ(image.fields, changed.fields);
    // A change is reported at one level only: an edited file must not show up again as differing
    // sectors, bytes or records.
    EXPECT_TRUE(image.sectors.empty());
    EXPECT_TRUE(image.bytes.empty());
    EXPECT_TRUE(image.records.empty());
    // The header case and the added image list no file, so the checks on files[0] below are
    // skipped for them.
    if (changed.slot < 0) {
      EXPECT_TRUE(image.files.empty());
      continue;
    }
    ASSERT_EQ(image.files.size(), 1u);
    const FileDifference& file = image.files[0];
    EXPECT_EQ(file.slot, changed.slot);
    EXPECT_EQ(file.a.name, "FILE0001");
    EXPECT_EQ(file.b.name, "FILE0001");
    EXPECT_EQ(file.a.entry.size, file.b.entry.size);
    // The checksums are worked out from the test's own bytes, so they show that each side's
    // contents were read from its own image. With equal names and sizes, they alone tell the two
    // sides apart.
    EXPECT_EQ(file.a.crc32, bps::crc32(six_file_disk::kFile1.data(), six_file_disk::kFile1.size()));
    EXPECT_EQ(file.b.crc32, bps::crc32(edited.data(), edited.size()));
  }
  // Relies on the renamed disk staying first in cases. A fatal failure in the loop leaves the
  // test, so images[0] is known to exist here.
  const DiffResult renamed = diff(request_of(game_disk(), cases[0].b));
  EXPECT_EQ(renamed.difference.images[0].a.name, "TALVENRODE 1");
  EXPECT_EQ(renamed.difference.images[0].b.name, "RENAMED");
}

TEST(DiffCommandTest, FilesStoredDifferentlyDifferAsBytesOnly) {
  // The same disk, with bytes after its image that no record holds.
  Bytes trailing = game_disk();
  trailing.push_back(0x55);
  const DiffResult result = diff(request_of(game_disk(), trailing));
  // One extra byte is enough to make the outcome kDiffer.
  EXPECT_EQ(result.outcome, DiffOutcome::kDiffer);
  EXPECT_TRUE(result.difference.stored_differently());
}

TEST(DiffCommandTest, WhatEitherSideMeetsIsSaidInOrderAndTroubleComparesNothing) {
  Bytes cut = game_disk();
  // Losing the last 100 bytes leaves the header whole, so side a earns only a warning.
  cut.resize(cut.size() - 100);
  // The parentheses matter: this is 100 zero bytes, while braces would make a vector of the two
  // values 100 and 0. A D88 header takes 688 bytes, so side b is refused.
  const DiffResult result = diff(request_of(cut, Bytes(100, 0)));
  EXPECT_EQ(result.outcome, DiffOutcome::kTrouble);
  ASSERT_EQ(result.report.notices().size(), 2u);
  const auto& warned = result.report.notices()[0];
  EXPECT_EQ(warned.severity, Severity::kWarning);
  // Checked fatally first, because std::get throws when the variant holds another type.
  ASSERT_TRUE(std::holds_alternative<InputProblem>(warned.problem));
  EXPECT_EQ(std::get<InputProblem>(warned.problem).fault, InputFault::kCutShort);
  EXPECT_EQ(std::get<InputProblem>(warned.problem).shown, "a.d88");
  const auto& refused = result.report.notices()[1];
  EXPECT_EQ(refused.severity, Severity::kError);
  ASSERT_TRUE(std::holds_alternative<InputProblem>(refused.problem));
  EXPECT_EQ(std::get<InputProblem>(refused.problem).fault, InputFault::kShorterThanHeader);
  EXPECT_EQ(std::get<InputProblem>(refused.problem).shown, "b.d88");
  // Side a could still be read in part, yet no difference is listed once side b is refused.
  EXPECT_TRUE(result.difference.images.empty());
}

TEST(DiffCommandTest, StandardInputForBothSidesIsRefusedBeforeEitherIsRead) {
  const DiffResult result = diff({Source::named("-"), Source::named("-")});
  EXPECT_EQ(result.outcome, DiffOutcome::kTrouble);
  ASSERT_EQ(result.report.notices().size(), 1u);
  const auto& refused = result.report.notices()[0];
  EXPECT_EQ(refused.severity, Severity::kError);
  // The problem belongs to the pair, so it is a CompareProblem and not an InputProblem about one
  // side.
  ASSERT_TRUE(std::holds_alternative<CompareProblem>(refused.problem));
  EXPECT_EQ(std::get<CompareProblem>(refused.problem).fault, CompareFault::kBothStandardInput);
}

}  // namespace
}  // namespace talvenrode::commands
