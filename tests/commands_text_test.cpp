// text dump and text insert as a second front end calls them: the D88 file and the script
// as bytes in memory, the script and the new D88 file into memory, and what they found,
// changed and refused compared field by field, with no file system.

#include "commands/text.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "text/script.h"
#include "text_fixture.h"

namespace talvenrode::commands {
namespace {

using d88test::Bytes;

const Bytes& disk_bytes() {
  static const Bytes bytes = text_fixture::text_disk().build();
  return bytes;
}

// With no names the whole disk is dumped; names narrow the dump to those files. The sink receives
// the script, while the result holds the same strings as entries.
TextDumpResult dumped(const Bytes& d88, MemorySink& sink, std::vector<std::string> names = {}) {
  TextDumpRequest request;
  request.input = Source::in_memory("disk.d88", d88);
  request.names = std::move(names);
  request.output = WholeOutput::to_sink("the script", sink);
  return text_dump(request);
}

/// The script of the disk with entry `index`'s text made `text`.
Bytes edited_script(std::size_t index, const std::string& text) {
  // Dumps the disk for real and changes one entry, so the script has the form that text insert
  // expects. This sink merely satisfies the request; the edited script is written anew from the
  // entries. at() throws if the index is past the last entry.
  MemorySink sink;
  TextDumpResult dump = dumped(disk_bytes(), sink);
  dump.entries.at(index).text = text;
  const std::string script = text::write_script(dump.entries);
  return Bytes(script.begin(), script.end());
}

// The names "disk.d88" and "game.txt" come back in the refusals, where the tests compare them.
TextInsertRequest insert_request(Bytes script, MemorySink& sink) {
  TextInsertRequest request;
  request.input = Source::in_memory("disk.d88", disk_bytes());
  request.script = Source::in_memory("game.txt", std::move(script));
  request.output = WholeOutput::to_sink("the D88 file", sink);
  return request;
}

TEST(TextCommandTest, DumpsTheStringsPlacedAndPutsAnEditedOneBack) {
  MemorySink script;
  const TextDumpResult dump = dumped(disk_bytes(), script);
  ASSERT_TRUE(dump.report.notices().empty());
  EXPECT_TRUE(dump.written);
  // Two files are counted although each entry below comes from FILE0000, so the figure is not the
  // number of files with strings.
  EXPECT_EQ(dump.files, 2);
  // Keeps the loop from indexing past the end of kStrings.
  ASSERT_EQ(dump.entries.size(), std::size(text_fixture::kStrings));
  for (std::size_t i = 0; i < dump.entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dump.entries[i].path, "000/FILE0000");
    EXPECT_EQ(dump.entries[i].offset, text_fixture::kStrings[i].offset);
    EXPECT_EQ(dump.entries[i].text, text_fixture::kStrings[i].text);
  }
  // The script in the sink must be exactly what write_script makes of the returned entries, so a
  // front end can use either.
  const std::string written = text::write_script(dump.entries);
  EXPECT_EQ(script.bytes(), Bytes(written.begin(), written.end()));

  MemorySink d88;
  const TextInsertResult result =
      text_insert(insert_request(edited_script(2, "宿屋：一泊 20ゴールド"), d88));
  ASSERT_TRUE(result.report.notices().empty());
  EXPECT_TRUE(result.written);
  ASSERT_EQ(result.changed.size(), 1u);
  // Entry 2 of the script is the string at 0x300, and it is the one entry whose text differs from
  // the disk's.
  EXPECT_EQ(result.changed[0].offset, 0x300);
  EXPECT_EQ(result.files, 1u);
  EXPECT_EQ(result.unchanged, 4u);
  // The changed string becomes a change to the file that holds it, FILE0000, which is in slot 0.
  ASSERT_EQ(result.planned.changes.size(), 1u);
  EXPECT_EQ(result.planned.changes[0].slot, 0);

  // Dumped again, the new D88 file holds the edited text where the old one lay.
  MemorySink again;
  const TextDumpResult redump = dumped(d88.bytes(), again, {"FILE0000"});
  ASSERT_TRUE(redump.report.notices().empty());
  // Starts empty, so the comparison after the loop also fails if no entry lies at 0x300.
  std::string found;
  for (const text::TextEntry& entry : redump.entries) {
    if (entry.offset == 0x300) found = entry.text;
  }
  EXPECT_EQ(found, "宿屋：一泊 20ゴールド");
}

TEST(TextCommandTest, ADryRunWritesNothing) {
  MemorySink sink;
  TextInsertRequest request = insert_request(edited_script(1, "ｾｰﾌﾞ?"), sink);
  // The edit is a good one and the output is set, so this flag alone keeps the sink empty. The
  // result still says what would change.
  request.dry_run = true;
  const TextInsertResult result = text_insert(request);
  EXPECT_TRUE(result.report.notices().empty());
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_EQ(result.changed.size(), 1u);
}

TEST(TextCommandTest, RefusesAnEntryPastItsBudgetAndWritesNothing) {
  MemorySink sink;
  // 200 letters are reported as needing 201 bytes, one more than the text itself, and that is past
  // what the entry at 0x200 may take.
  const TextInsertResult result =
      text_insert(insert_request(edited_script(1, std::string(200, 'A')), sink));
  EXPECT_TRUE(result.report.failed());
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(sink.bytes().empty());
  // The reason comes first and the note that nothing was written second; the checks below rely on
  // that order.
  ASSERT_EQ(result.report.notices().size(), 2u);
  const auto& refused = std::get<EntryRefused>(result.report.notices()[0].problem);
  EXPECT_EQ(refused.refusal.kind, text::TextRefusalKind::kTooLong);
  EXPECT_EQ(refused.refusal.needed, 201);
  EXPECT_EQ(refused.entry.offset, 0x200);
  EXPECT_EQ(refused.script, "game.txt");
  EXPECT_EQ(refused.d88, "disk.d88");
  EXPECT_FALSE(refused.tables);
  const auto& nothing = std::get<WriteProblem>(result.report.notices()[1].problem);
  EXPECT_EQ(nothing.fault, WriteFault::kNothingWritten);
  EXPECT_EQ(nothing.name, "standard output");
}

TEST(TextCommandTest, RefusesAScriptOrNameItCannotRead) {
  {
    MemorySink sink;
    const std::string not_a_script = "no script\n";
    const TextInsertResult result =
        text_insert(insert_request(Bytes(not_a_script.begin(), not_a_script.end()), sink));
    // One notice, unlike the refused entry above: a script that cannot be read is not followed by
    // a kNothingWritten notice.
    ASSERT_EQ(result.report.notices().size(), 1u);
    const auto& problem = std::get<TextProblem>(result.report.notices()[0].problem);
    EXPECT_EQ(problem.fault, TextFault::kScriptLine);
    EXPECT_EQ(problem.shown, "game.txt");
    EXPECT_EQ(problem.line, 1);
    // Asks for some explanation without fixing its wording.
    EXPECT_FALSE(problem.what.empty());
    EXPECT_TRUE(sink.bytes().empty());
  }
  {
    MemorySink sink;
    // The disk has no such file. The unknown name is an error rather than a dump with no entries.
    const TextDumpResult result = dumped(disk_bytes(), sink, {"FILE0009"});
    ASSERT_EQ(result.report.notices().size(), 1u);
    const auto& problem = std::get<TextProblem>(result.report.notices()[0].problem);
    EXPECT_EQ(problem.fault, TextFault::kUnknownName);
    EXPECT_EQ(problem.name, "FILE0009");
    EXPECT_EQ(problem.shown, "disk.d88");
    EXPECT_FALSE(result.written);
    EXPECT_TRUE(sink.bytes().empty());
  }
}

}  // namespace
}  // namespace talvenrode::commands
