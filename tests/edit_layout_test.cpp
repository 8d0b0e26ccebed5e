// What insert makes of an edit directory before it checks any rule: the files of another
// layout refuse the whole insertion, and files in the wrong place or case are named. On
// listings held in memory, one of them read as a file system that ignores case reads it.

#include "insert/edit_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using talvenrode::Layout;
using talvenrode::LayoutCheck;
using talvenrode::NotRead;

/// Edits whose names are found whatever their case, as on Windows.
class CaseBlindEdits : public talvenrode::MemoryEdits {
 public:
  // Looks through the stored names one by one instead of by key, since a key lookup would tell
  // "file0000" from "FILE0000". Sizes are compared first because std::equal is given no end for
  // the second name and would run past a shorter one. The casts to unsigned char matter too:
  // std::toupper is undefined for a negative char.
  bool has(const std::string& path) override {
    return std::any_of(files.begin(), files.end(), [&path](const auto& file) {
      return file.first.size() == path.size() &&
             std::equal(path.begin(), path.end(), file.first.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
             });
    });
  }
};

/// The check as lines: the mismatch, or each file not read, then each optional path found.
std::vector<std::string> shown(const LayoutCheck& check, const std::vector<std::string>& optional) {
  // The lines keep the order in which the check reports its findings, so a test that compares them
  // also pins that order.
  std::vector<std::string> lines;
  if (check.mismatched) {
    const talvenrode::LayoutMismatch& m = check.mismatch;
    // The count includes the file that is named, so three misplaced files read as "and 2 more".
    lines.push_back("mismatch " + m.first + " for " + m.first_read + " and " +
                    std::to_string(m.count - 1) + " more" +
                    (m.deeper.empty() ? "" : " below " + m.deeper) +
                    (m.other_layout ? " other layout" : "") + (m.other_case ? " other case" : ""));
  }
  // A reason other than kCase and kPlace is shown as "no slot".
  for (const NotRead& file : check.not_read) {
    const char* why = file.why == NotRead::Why::kCase    ? "case"
                      : file.why == NotRead::Why::kPlace ? "place"
                                                         : "no slot";
    // A file that matches no slot has an empty read_path, and its line then ends after the reason.
    lines.push_back("not read " + file.path + " (" + why + ")" +
                    (file.read_path.empty() ? "" : " for " + file.read_path));
  }
  // The check returns indices into the list of optional paths, so this must be the very list the
  // check was given: with kEmptySlots, index 0 shows as "found 000/FILE0099".
  for (const std::size_t found : check.optional_found) lines.push_back("found " + optional[found]);
  return lines;
}

// One row of the table below. The last two members have defaults, so a row names them only when it
// needs a case-blind directory or empty slots.
struct LayoutCase {
  const char* name;
  Layout layout;
  std::vector<std::string> files;  // what the directory holds
  std::vector<std::string> lines;  // what the check says
  bool case_blind = false;
  std::vector<std::string> optional = {};  // read where they are there: empty slots' paths
};

// Must stay above kCases, whose rows copy it: objects in one source file are initialised in the
// order of their definitions.
const std::vector<std::string> kEmptySlots = {"000/FILE0099", "000/FILE009A", "002/FILE1001"};

// The same three files in both layouts, so that a row can hold the files of one while the check
// expects the other.
const std::vector<std::string> kRead = {"000/FILE0000", "000/FILE0001", "002/FILE1000"};
const std::vector<std::string> kReadFlat = {"FILE0000", "FILE0001", "FILE1000"};

// What separates a refusal from a list of stray names is whether something stands where it is
// read. With "000/FILE0000" in place, "000/file0001" is merely named, while three lower-case names
// alone are a mismatch. Names unlike any slot's, such as "notes.txt", are passed over. In "the
// tree one directory down", "out" accounts for three files and "old" for one, and the mismatch
// names "out" with its three.
const LayoutCase kCases[] = {
    {"the right tree", Layout::kImageDirectories, kRead, {}},
    {"nothing at all", Layout::kImageDirectories, {"notes.txt", "000/notes.txt"}, {}},
    {"flat files without --flat",
     Layout::kImageDirectories,
     {"FILE0000", "FILE0001", "FILE1000", "notes.txt"},
     {"mismatch FILE0000 for 000/FILE0000 and 2 more other layout"}},
    {"directories per image with --flat",
     Layout::kFlat,
     kRead,
     {"mismatch 000/FILE0000 for FILE0000 and 2 more other layout"}},
    {"names in lower case",
     Layout::kImageDirectories,
     {"000/file0000", "000/file0001", "002/file1000"},
     {"mismatch 000/file0000 for 000/FILE0000 and 2 more other case"}},
    {"names in lower case, read all the same",
     Layout::kImageDirectories,
     {"000/file0000", "000/file0001", "002/file1000"},
     {},
     true},
    {"the tree one directory down",
     Layout::kImageDirectories,
     {"out/000/FILE0000", "out/000/FILE0001", "out/002/FILE1000", "old/000/FILE0000"},
     {"mismatch out/000/FILE0000 for 000/FILE0000 and 2 more below out"}},
    {"flat files one directory down",
     Layout::kImageDirectories,
     {"out/FILE0000", "out/FILE0001"},
     {"mismatch out/FILE0000 for 000/FILE0000 and 1 more below out other layout"}},
    {"flat files one directory down, with --flat",
     Layout::kFlat,
     {"out/FILE0000", "out/FILE0001"},
     {"mismatch out/FILE0000 for FILE0000 and 1 more below out"}},
    {"a right tree and a stray name",
     Layout::kImageDirectories,
     {"000/FILE0000", "000/file0001", "002/FILE1000"},
     {"not read 000/file0001 (case) for 000/FILE0001"}},
    {"a right tree and a stray name, read all the same",
     Layout::kImageDirectories,
     {"000/FILE0000", "000/file0001", "002/FILE1000"},
     {},
     true},
    {"both names, one read",
     Layout::kImageDirectories,
     {"000/FILE0000", "000/file0000"},
     {"not read 000/file0000 (case) for 000/FILE0000"},
     true},
    {"names in wrong places",
     Layout::kImageDirectories,
     {"000/FILE0000", "FILE0001", "001/FILE0001", "000/FILE0099", "000/FILE0000.bak",
      "000/notes.txt"},
     {"not read 000/FILE0099 (no slot)", "not read 001/FILE0001 (place) for 000/FILE0001",
      "not read FILE0001 (place) for 000/FILE0001"}},
    {"names in wrong places, with --flat",
     Layout::kFlat,
     {"FILE0000", "000/FILE0001", "file1000", "FILE2000"},
     {"not read 000/FILE0001 (place) for FILE0001", "not read FILE2000 (no slot)",
      "not read file1000 (case) for FILE1000"}},
    {"files of empty slots, when adding",
     Layout::kImageDirectories,
     {"000/FILE0000", "000/FILE0099", "000/file009a", "002/FILE1001", "001/FILE0099"},
     {"not read 000/file009a (case) for 000/FILE009A",
      "not read 001/FILE0099 (place) for 000/FILE0099", "found 000/FILE0099", "found 002/FILE1001"},
     false,
     kEmptySlots},
    {"files of empty slots alone",
     Layout::kImageDirectories,
     {"002/FILE1001"},
     {"found 002/FILE1001"},
     false,
     kEmptySlots},
    {"a file of an empty slot in another case, read all the same",
     Layout::kImageDirectories,
     {"000/file009a"},
     {"found 000/FILE009A"},
     true,
     kEmptySlots},
};

// Each row fills a new listing, runs the check on it and compares the findings as text.
TEST(EditLayout, OtherLayoutsAreRefusedAndStrayNamesNamed) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    talvenrode::MemoryEdits plain;
    CaseBlindEdits blind;
    // Bound to the base class, so has() is the case-blind one only for rows that ask for it; the
    // other listing stays empty.
    talvenrode::MemoryEdits& edits = c.case_blind ? blind : plain;
    // Every file gets the same single byte, so rows differ by their names and not by contents.
    for (const std::string& path : c.files) edits.files[path] = {1};
    const LayoutCheck check = talvenrode::check_layout(
        edits, c.layout == Layout::kFlat ? kReadFlat : kRead, c.layout, c.optional);
    // A refused layout is a finding and not an error: the rows with a mismatch expect 0 here as
    // well.
    EXPECT_EQ(check.error, 0);
    EXPECT_EQ(shown(check, c.optional), c.lines);
  }
}

}  // namespace
