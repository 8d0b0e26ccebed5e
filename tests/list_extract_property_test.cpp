// Property: what `list --json` says of each used slot (its state, the bytes readable in
// whole sectors, the CRC-32) agrees with what `extract` writes for it and warns of, over
// the fuzz seed corpus and the truncation sweep's prefixes. The runs go in-process through
// run_toolkit, so that hundreds of them stay quick under the sanitizers; the end-to-end
// tests cover the binary around it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/message_text.h"
#include "tests/sweep_file.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::Tree;
using Json = nlohmann::json;

// The extraction fuzz target's switch to flat mode, a reserved byte of the first header.
constexpr std::size_t kModeByte = 0x19;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Takes the arguments without the program's name and puts it in front, as main would receive them.
// args is a copy of its own, so the insertion does not touch the caller's list.
Outcome toolkit(std::vector<std::string> args) {
  args.insert(args.begin(), "talvenrode");
  std::vector<const char*> argv;
  // The pointers refer to the strings inside args, so args must not change from here until
  // run_toolkit returns. The closing null follows the convention for argv and is not counted in
  // the size passed on.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const int status = talvenrode::run_toolkit(static_cast<int>(args.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

// A multiset ignores the order of the lines but counts repeats, so a warning printed twice does
// not pass for one printed once. A line shorter than start compares unequal and is left out.
std::multiset<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, start.size(), start) == 0) lines.insert(line);
  }
  return lines;
}

class ListAgreesWithExtract : public ::testing::Test {
 protected:
  void check(const Bytes& d88, bool flat);

  TempDir temp_;
};

// Runs list and extract on the same bytes and derives from the listing what extract must have
// written, warned of and returned. A failed ASSERT leaves this function but not the test that
// called it, which is why the callers look at HasFailure.
void ListAgreesWithExtract::check(const Bytes& d88, bool flat) {
  const std::string input = (temp_.path() / "input.d88").u8string();
  const fs::path out = temp_.path() / "out";
  ASSERT_TRUE(d88test::write_file(input, d88));
  // The fixture's directory is shared by the many rounds of one test. Files left from the round
  // before would be taken for output of this one, and the checks that nothing was written would
  // fail.
  fs::remove_all(out);
  const Outcome listed = toolkit({"list", "--json", input});
  std::vector<std::string> args = {"extract", input, "-C", out.u8string()};
  if (flat) args.push_back("--flat");
  const Outcome extracted = toolkit(args);
  // The input's own warnings come first, and alike.
  EXPECT_EQ(extracted.err.substr(0, listed.err.size()), listed.err);
  if (listed.status != 0) {
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_EQ(extracted.status, 1) << "list refused the input, extract did not";
    EXPECT_EQ(extracted.err, listed.err);
    EXPECT_FALSE(fs::exists(out)) << "something was written of an input refused";
    return;
  }
  const Json document = Json::parse(listed.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << listed.out;

  std::set<int> numbers;
  bool clash = false;
  for (const Json& image : document["images"]) {
    // insert reports false in second when the number is already there, so two images that both say
    // disk 3 set clash. Other images are passed over, as they have no disk number.
    if (image["game_disk"]) clash |= !numbers.insert(image["disk_number"].get<int>()).second;
  }
  // Flat mode names files without their directory, so two disks of the same number are refused as
  // a whole, before the output directory is made.
  if (flat && clash) {
    EXPECT_EQ(extracted.status, 1) << extracted.err;
    EXPECT_NE(extracted.err.find(" with --flat: "), std::string::npos) << extracted.err;
    EXPECT_FALSE(fs::exists(out)) << "something was written of a refused flat extraction";
    return;
  }

  const Tree tree = d88test::tree_of(out);
  const Tree files = d88test::files_of(tree);
  const std::string shown = native(out.u8string() + "/");
  std::set<std::string> directories;
  std::multiset<std::string> warnings;
  std::size_t written = 0;
  bool complete = true;
  for (const Json& image : document["images"]) {
    if (!image["game_disk"]) continue;
    for (const Json& file : image["files"]) {
      const std::string path = file[flat ? "name" : "path"];
      SCOPED_TRACE(path);
      const int size = file["size"];
      const int readable = file["readable"];
      const std::string state = file["state"];
      const std::string slot_warning = "talvenrode: warning: " + shown + native(path) + ": ";
      EXPECT_TRUE(readable >= 0 && readable <= size) << readable << " of " << size;
      // Keeps the path up to and including the slash: 000/FILE2000 gives 000/, the form in which
      // the tree names a directory. This comes before the state is looked at, so a directory whose
      // files are all unreadable is allowed but not required.
      if (!flat) directories.insert(path.substr(0, path.find('/') + 1));
      if (state == "unreadable") {
        complete = false;
        EXPECT_TRUE(file["crc32"].is_null());
        EXPECT_EQ(files.count(path), 0u) << "written, though listed as unreadable";
        warnings.insert(slot_warning + "nothing of its " + grouped(size) +
                        (size == 1 ? " byte" : " bytes") + " could be read; no file is written");
        continue;
      }
      // Counted even if the file then turns out to be absent, so that the total below stands for
      // what the listing promises.
      ++written;
      const auto it = files.find(path);
      if (it == files.end()) {
        ADD_FAILURE() << "not written, though listed as " << state;
        continue;
      }
      // A partial file is still written at its full recorded size, and the listed CRC-32 covers
      // that whole content, not just the readable bytes.
      EXPECT_EQ(it->second.size(), static_cast<std::size_t>(size));
      EXPECT_EQ(crc32_hex(it->second), file["crc32"]) << d88test::hex_dump(it->second);
      EXPECT_EQ(state, readable < size ? "partial" : "intact");
      if (state == "partial") {
        complete = false;
        warnings.insert(slot_warning + "only " + grouped(readable) + " of " + grouped(size) +
                        (size == 1 ? " byte" : " bytes") + " could be read in whole sectors");
      }
    }
  }
  // The loop looked up what is listed; equal counts then show that nothing unlisted was written
  // beside it.
  EXPECT_EQ(files.size(), written) << "written:\n" << d88test::describe(tree);
  for (const auto& [name, bytes] : tree) {
    if (name.back() == '/') {
      EXPECT_EQ(directories.count(name), 1u) << name << " not expected";
    }
  }
  EXPECT_EQ(lines_starting(extracted.err, "talvenrode: warning: " + shown), warnings)
      << extracted.err;
  // Status 3 means that extraction ran to its end but at least one slot was partial or unreadable;
  // 0 means that every one was intact.
  EXPECT_EQ(extracted.status, complete ? 0 : 3) << extracted.err;
}

TEST_F(ListAgreesWithExtract, OverTheFuzzSeeds) {
  for (const auto& [name, bytes] : fuzz::extraction_seeds()) {
    for (const bool flat : {false, true}) {
      SCOPED_TRACE(name + (flat ? " --flat" : ""));
      check(bytes, flat);
      // Stops at the first input that fails, so its trace is not buried under hundreds of later
      // rounds.
      if (HasFailure()) return;
    }
  }
}

TEST_F(ListAgreesWithExtract, OverTheTruncationSweepsPrefixes) {
  const sweep::SweepFile file = sweep::sweep_file();
  for (const std::size_t length : sweep::prefix_lengths(file, 101)) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
    // The cast is there because iterator arithmetic takes a signed distance, while the lengths are
    // unsigned.
    check(Bytes(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length)),
          false);
    if (HasFailure()) return;
  }
}

}  // namespace
