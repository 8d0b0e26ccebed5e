// End-to-end tests: the real talvenrode binary in a fresh directory, compared by its
// exact output bytes, its exit status and the tree of files it leaves.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "testing/console_text.h"
#include "testing/image_builder.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"
#include "tests/unreadable_inputs.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Tree;
using d88test::tree_of;
using Json = nlohmann::json;

// The errno of creating a file where a directory stands: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
constexpr int kDirectoryInTheWay = EISDIR;
#endif

std::string crc32_hex(const Bytes& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

/// `bytes`, of which only the first `readable` arrive, at full size.
Bytes cut_short(const Bytes& bytes, std::size_t readable) {
  Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(readable));
  cut.resize(bytes.size(), 0);
  return cut;
}

/// Fails with the path of each value in `got` that differs from `expected`.
void expect_json(const Json& got, const Json& expected, const std::string& where = "") {
  if (expected.is_object() && got.is_object()) {
    for (const auto& [key, value] : expected.items()) {
      if (!got.contains(key)) {
        ADD_FAILURE() << where << "." << key << " missing; expected " << value.dump();
      } else {
        expect_json(got[key], value, where + "." + key);
      }
    }
    for (const auto& [key, value] : got.items()) {
      if (!expected.contains(key)) ADD_FAILURE() << where << "." << key << " not expected";
    }
  } else if (expected.is_array() && got.is_array() && expected.size() == got.size()) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expect_json(got[i], expected[i], where + "[" + std::to_string(i) + "]");
    }
  } else {
    EXPECT_EQ(got, expected) << where << ": got " << got.dump() << ", expected " << expected.dump();
  }
}

/// Two disks of the game and between them an image that is not one.
struct Sample {
  Bytes f0000 = d88test::pattern(300, 1);
  Bytes f001a = d88test::pattern(0x123, 2);
  Bytes f1005 = d88test::pattern(0x1400, 4);
  Bytes d88 = d88test::concat(
      {GameDiskBuilder().name("DISK ONE").file(0, 0, 0, f0000).file(26, 12, 0x1A, f001a).build(),
       ImageBuilder().name("OTHER").build(),
       GameDiskBuilder().name("DISK TWO").disk_number(2).file(5, 40, 0, f1005).build()});
};

// "冬の城 1" in Shift_JIS
constexpr char kWinterCastle[] = "\x93\x7e\x82\xcc\x8f\xe9 1";

/// A damaged disk of the game, an image whose label differs and one without a catalogue.
struct Mixed {
  Bytes intact = d88test::pattern(300, 1);
  Bytes partly = d88test::pattern(0x1000, 2);  // 2560 of its bytes lie before a missing R4
  Bytes d88;
  std::size_t first_size = 0;

  Mixed() {
    GameDiskBuilder game;
    game.name(kWinterCastle)
        .disk_number(3)
        .file(0, 0, 0, intact)
        .file(1, 20, 2, partly)
        .entry(2, 200, 0, 16);  // no such track
    ImageBuilder image = game.image();
    auto& track = image.track_at(20).records();
    track.erase(track.begin() + 3);
    const Bytes first = image.build();
    first_size = first.size();
    d88 = d88test::concat(
        {first,
         GameDiskBuilder().name("A\x1b[2J\x07\"\\").label("TALVENRODE DISC").tracks(0).build(),
         ImageBuilder().name("\x83\x20X\x82").media_type(0x20).build()});
  }
};

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(work()); }

  fs::path work() const { return temp_.path() / "work"; }
  std::string input() const { return (temp_.path() / "input.d88").u8string(); }
  void write_input(const Bytes& bytes) { ASSERT_TRUE(d88test::write_file(input(), bytes)); }
  void clear_work() {
    fs::remove_all(work());
    fs::create_directory(work());
  }

  CommandResult run(const std::vector<std::string>& args) {
    return run_command(TALVENRODE_PATH, args, work());
  }
  /// What extract says of an image of the input that is not a disk of the game.
  std::string skipped(const std::string& image, const std::string& why,
                      const std::string& file = "") const {
    return "talvenrode: " + (file.empty() ? input() : file) + ": " + image +
           " is not a disk of the game (" + why + "); nothing is extracted from it\n";
  }

  TempDir temp_;
};

// ---- Command line ---------------------------------------------------------------------

TEST_F(ToolkitTest, HelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    std::string usage;  // the line the help text holds, or the whole output
  } cases[] = {
      {{"--help"}, "Usage: talvenrode <list|extract|insert|map|diff> ...\n"},
      {{"list", "--help"}, "Usage: talvenrode list <d88file> [--json]\n"},
      {{"extract", "-h"}, "Usage: talvenrode extract <d88file> [-C DIR] [--flat]\n"},
      {{"insert", "--help"},
       "Usage: talvenrode insert <d88file> [-o OUT] [-C DIR] [--flat] [--grow] [--relocate] "
       "[--reserve TRACKS] [--add] [--dry-run]\n"},
      {{"--version"}, "talvenrode " TALVENRODE_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(console_text(c.usage)), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ToolkitTest, UsageErrorsExitTwo) {
  const std::string top = "Usage: talvenrode <list|extract|insert|map|diff> ...\n";
  const std::string list = "Usage: talvenrode list <d88file> [--json]\n";
  const std::string extract = "Usage: talvenrode extract <d88file> [-C DIR] [--flat]\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "talvenrode: A subcommand is required\n" + top},
      {{"lst", "x.d88"}, "talvenrode: no such subcommand: lst\n" + top},
      {{"--json"}, "talvenrode: The following argument was not expected: --json\n" + top},
      {{"list"}, "talvenrode: d88file is required\n" + list},
      {{"list", "a.d88", "b.d88", "c.d88"},
       "talvenrode: The following arguments were not expected: b.d88 c.d88\n" + list},
      {{"list", "a.d88", "--flat"},
       "talvenrode: The following argument was not expected: --flat\n" + list},
      {{"extract", "a.d88", "-C"}, "talvenrode: -C: 1 required DIR missing\n" + extract},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    expect_tree(tree_of(work()), {});
  }
}

// ---- Input ----------------------------------------------------------------------------

TEST_F(ToolkitTest, InputThatIsPlainlyNotAD88FileIsRefused) {
  struct Case {
    std::string what, path, err;
  };
  const auto refused = [](const std::string& path, const std::string& why) {
    return "talvenrode: " + path + " is not a D88 file: " + why + "\n";
  };
  const auto cannot_open = [](const std::string& path, int error) {
    return "talvenrode: cannot open " + path + ": " + std::strerror(error) + "\n";
  };
  const std::string missing = (temp_.path() / "missing.d88").u8string();
  std::vector<Case> cases = {{"missing", missing, cannot_open(missing, ENOENT)}};
  const struct {
    const char* what;
    Bytes bytes;
    const char* why;
  } files[] = {
      {"empty", {}, "it is shorter than one image header (688 bytes)"},
      {"short", Bytes(687, 0), "it is shorter than one image header (688 bytes)"},
      {"small", GameDiskBuilder().image().disk_size(687).build(),
       "its first image records a size of 687 bytes, less than one image header (688 bytes)"},
  };
  for (const auto& file : files) {
    const fs::path path = temp_.path() / (std::string(file.what) + ".d88");
    ASSERT_TRUE(d88test::write_file(path, file.bytes));
    cases.push_back({file.what, path.u8string(), refused(path.u8string(), file.why)});
  }
  // A FIFO or a device is no file the reader can take; it says why.
  for (const UnreadableInput& other : unreadable_inputs(temp_.path())) {
    cases.push_back({other.what, other.path,
                     fs::is_directory(fs::u8path(other.path))
                         ? refused(other.path, "it is a directory")
                         : cannot_open(other.path, other.error)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", c.path},
                                               {"list", "--json", c.path},
                                               {"extract", c.path, "-C", "out"},
                                               {"insert", c.path, "-o", "out.d88"}}) {
      SCOPED_TRACE(args[1]);
      const CommandResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, console_text(c.err));
      expect_tree(tree_of(work()), {});
    }
  }
}

TEST_F(ToolkitTest, QuirksOfRealFilesAreReadPast) {
  const Bytes file = d88test::pattern(3000, 7);
  // The catalogue goes first, so that cutting the last three records of track 0 leaves
  // R1 and R2 of the file.
  const Bytes whole =
      GameDiskBuilder().tracks(1).file(0, 0, 0, file).image().write_first(79).build();
  std::vector<Bytes> many;
  Tree first_64;
  for (int i = 0; i < 65; ++i) {
    const Bytes f(8, static_cast<std::uint8_t>(i));
    many.push_back(GameDiskBuilder()
                       .disk_number(static_cast<std::uint8_t>(i + 1))
                       .tracks(0)
                       .file(0, 79, 0, f)
                       .build());
    char directory[8];
    std::snprintf(directory, sizeof directory, "%03d", i);
    if (i < 64) {
      first_64["out/" + std::string(directory) + "/"] = {};
      first_64["out/" + std::string(directory) + "/FILE" + std::to_string(i) + "000"] = f;
    }
  }
  first_64["out/"] = {};

  const struct {
    const char* what;
    Bytes d88;
    int status;
    std::string err;
    Tree tree;
  } cases[] = {
      {"trailing bytes",
       d88test::concat({whole, Bytes(300, 0x4E)}),
       0,
       "",
       {{"out/", {}}, {"out/000/", {}}, {"out/000/FILE0000", file}}},
      {"last image cut short",
       Bytes(whole.begin(), whole.end() - 3 * 1040),
       3,
       "talvenrode: warning: " + input() + ": image 0 is cut short: it records " +
           std::to_string(whole.size()) + " bytes, and the file holds " +
           std::to_string(whole.size() - 3 * 1040) +
           " from its start\n"
           "talvenrode: warning: out/000/FILE0000: only 2048 of 3000 bytes could be read in "
           "whole sectors\n",
       {{"out/", {}}, {"out/000/", {}}, {"out/000/FILE0000", cut_short(file, 2048)}}},
      {"more than 64 images", d88test::concat(many), 0,
       "talvenrode: warning: " + input() +
           " holds more than 64 images; those past the 64th are not read\n",
       first_64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_input(c.d88);
    clear_work();
    const CommandResult result = run({"extract", input(), "-C", "out"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    expect_tree(tree_of(work()), c.tree);
  }
}

// ---- list -----------------------------------------------------------------------------

TEST_F(ToolkitTest, ListShowsEveryImageAndUsedSlot) {
  const Mixed mixed;
  write_input(mixed.d88);
  const std::string size = std::to_string(mixed.first_size);
  const std::string offset_2 = std::to_string(mixed.first_size + 5888);
  const CommandResult result = run({"list", input()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      console_text(
          "image 0 at offset 0, " + size +
          " bytes, media 0x00 (2D), name \"\\x93~\\x82\\xcc\\x8f\\xe9 1\": disk 3 of the game, "
          "3 files\n"
          "  slot  name        track  offset   size   room  --grow  readable  state       crc32\n"
          "     0  FILE2000        0       0    300    512   65535       300  intact      " +
          crc32_hex(mixed.intact) +
          "\n"
          "     1  FILE2001       20     512   4096   4096   65535      2560  partial     " +
          crc32_hex(cut_short(mixed.partly, 2560)) +
          "\n"
          "     2  FILE2002      200       0     16    256     256         0  unreadable  -\n"
          "\n"
          "image 1 at offset " +
          size +
          ", 5888 bytes, media 0x00 (2D), name \"A\\x1b[2J\\x07\\\"\\\\\": not a disk of the "
          "game, the label differs\n"
          "\n"
          "image 2 at offset " +
          offset_2 +
          ", 688 bytes, media 0x20 (2HD), name \"\\x83 X\\x82\": not a disk of the game, the "
          "catalogue track cannot be read in full\n"));
}

TEST_F(ToolkitTest, ListJsonParsesBackFieldByField) {
  const Mixed mixed;
  write_input(mixed.d88);
  const auto image = [](int index, std::size_t offset, std::size_t size, int media,
                        const char* name, const char* name_hex) {
    return Json{{"index", index}, {"offset", offset}, {"size", size},
                {"media", media}, {"name", name},     {"name_hex", name_hex}};
  };
  Json first = image(0, 0, mixed.first_size, 0, u8"冬の城 1", "937e82cc8fe92031");
  first["game_disk"] = true;
  first["disk_number"] = 3;
  first["files"] = {{{"slot", 0},
                     {"name", "FILE2000"},
                     {"path", "000/FILE2000"},
                     {"track", 0},
                     {"offset", 0},
                     {"size", 300},
                     {"room", 512},
                     {"grow_room", 65535},
                     {"readable", 300},
                     {"state", "intact"},
                     {"crc32", crc32_hex(mixed.intact)}},
                    {{"slot", 1},
                     {"name", "FILE2001"},
                     {"path", "000/FILE2001"},
                     {"track", 20},
                     {"offset", 512},
                     {"size", 4096},
                     {"room", 4096},
                     {"grow_room", 65535},
                     {"readable", 2560},
                     {"state", "partial"},
                     {"crc32", crc32_hex(cut_short(mixed.partly, 2560))}},
                    {{"slot", 2},
                     {"name", "FILE2002"},
                     {"path", "000/FILE2002"},
                     {"track", 200},
                     {"offset", 0},
                     {"size", 16},
                     {"room", 256},
                     {"grow_room", 256},
                     {"readable", 0},
                     {"state", "unreadable"},
                     {"crc32", nullptr}}};
  // Control bytes stay themselves, and a byte that is no Shift_JIS becomes U+FFFD.
  Json second = image(1, mixed.first_size, 5888, 0, "A\x1b[2J\x07\"\\", "411b5b324a07225c");
  second.update({{"game_disk", false}, {"why", "label differs"}, {"files", Json::array()}});
  Json third = image(2, mixed.first_size + 5888, 688, 0x20, u8"\uFFFD X\uFFFD", "83205882");
  third.update({{"game_disk", false}, {"why", "catalogue unreadable"}, {"files", Json::array()}});

  // On POSIX a path may hold any bytes; the document holds U+FFFD for what is not UTF-8.
  std::vector<std::pair<std::string, std::string>> paths = {{input(), input()}};
#if !defined(_WIN32)
  const std::string odd = (temp_.path() / "odd\xff.d88").string();
  fs::copy_file(input(), odd);
  paths.push_back({odd, (temp_.path() / u8"odd\uFFFD.d88").string()});
#endif
  for (const auto& [path, shown] : paths) {
    SCOPED_TRACE(shown);
    const CommandResult result = run({"list", path, "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const Json got = Json::parse(result.out, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << "not UTF-8 JSON:\n" << result.out;
    expect_json(got, {{"file", shown}, {"images", {first, second, third}}});
  }
}

TEST_F(ToolkitTest, ListOutputThatCannotBeWrittenFailsTheRun) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no /dev/full";
#endif
  write_input(Sample().d88);
  RunOptions full;
  full.output_file = "/dev/full";
  const CommandResult result = run_command(TALVENRODE_PATH, {"list", input()}, work(), full);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, std::string("talvenrode: cannot write standard output: ") +
                            std::strerror(ENOSPC) + "\n");
}

// ---- extract --------------------------------------------------------------------------

TEST_F(ToolkitTest, ExtractWritesWhatTheClassicCommandWrites) {
  const Sample sample;
  write_input(sample.d88);
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> classic_options;
    Tree tree;  // of talvenrode's output directory
  } cases[] = {
      {{},
       {},
       {{"000/", {}},
        {"000/FILE0000", sample.f0000},
        {"000/FILE001A", sample.f001a},
        {"002/", {}},
        {"002/FILE1005", sample.f1005}}},
      {{"--flat"},
       {"-d"},
       {{"FILE0000", sample.f0000}, {"FILE001A", sample.f001a}, {"FILE1005", sample.f1005}}},
  };
  const fs::path classic = temp_.path() / "classic";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classic_options.empty() ? "image directories" : "flat");
    clear_work();
    fs::remove_all(classic);
    fs::create_directory(classic);
    std::vector<std::string> classic_args{input()};
    classic_args.insert(classic_args.end(), c.classic_options.begin(), c.classic_options.end());
    ASSERT_EQ(run_command(TALVENRODE_EXTRACT_PATH, classic_args, classic).status, 0);

    std::vector<std::string> args{"extract", input()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(skipped("image 1 \"OTHER\"",
                                               "the catalogue track cannot be read in full")));
    // The classic command gives the other image an empty directory; no file differs.
    expect_tree(tree_of(work()), c.tree);
    expect_tree(d88test::files_of(tree_of(work())), d88test::files_of(tree_of(classic)));
  }
}

TEST_F(ToolkitTest, ExtractOfADamagedDiskExitsThreeAndNamesTheFiles) {
  const Mixed mixed;
  write_input(mixed.d88);
  const CommandResult result = run({"extract", input(), "-C", "out/"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text(
                "talvenrode: warning: out/000/FILE2001: only 2560 of 4096 bytes could "
                "be read in whole sectors\n"
                "talvenrode: warning: out/000/FILE2002: nothing of its 16 bytes could "
                "be read; no file is written\n" +
                skipped("image 1 \"A\\x1b[2J\\x07\\\"\\\\\"", "the label differs") +
                skipped("image 2 \"\\x83 X\\x82\"", "the catalogue track cannot be read in full")));
  expect_tree(tree_of(work()), {{"out/", {}},
                                {"out/000/", {}},
                                {"out/000/FILE2000", mixed.intact},
                                {"out/000/FILE2001", cut_short(mixed.partly, 2560)}});
}

TEST_F(ToolkitTest, ExtractErrorsExitOneAndTheRestIsWritten) {
  const Sample sample;
  const std::string other =
      skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full");
  struct Case {
    const char* what;
    std::function<void()> prepare;  // in an empty work directory, the input written
    std::vector<std::string> args;
    std::string err;
    Tree tree;
    std::uint64_t file_size_limit = 0;
  };
  std::vector<Case> cases = {
      {"a directory where a file goes",
       [this] { fs::create_directories(work() / "000" / "FILE001A"); },
       {"extract", input()},
       "talvenrode: cannot create 000/FILE001A: " + std::string(std::strerror(kDirectoryInTheWay)) +
           "\n" + other,
       {{"000/", {}},
        {"000/FILE0000", sample.f0000},
        {"000/FILE001A/", {}},
        {"002/", {}},
        {"002/FILE1005", sample.f1005}}},
      {"a file where an image directory goes",
       [this] { d88test::write_file(work() / "000", Bytes(3, 0)); },
       {"extract", input()},
       "talvenrode: cannot create directory 000: " + std::string(std::strerror(EEXIST)) + "\n" +
           other,
       {{"000", Bytes(3, 0)}, {"002/", {}}, {"002/FILE1005", sample.f1005}}},
      {"a file where the output directory goes",
       [this] { d88test::write_file(work() / "out", Bytes(3, 0)); },
       {"extract", input(), "-C", "out/sub"},
       "talvenrode: cannot create directory out/sub: " + std::string(std::strerror(ENOTDIR)) + "\n",
       {{"out", Bytes(3, 0)}}},
      {"the input where an output goes",
       [this, &sample] { d88test::write_file(work() / "FILE001A", sample.d88); },
       {"extract", (work() / "." / "FILE001A").u8string(), "--flat"},
       "talvenrode: will not overwrite FILE001A: it is the D88 file being read\n" +
           skipped("image 1 \"OTHER\"", "the catalogue track cannot be read in full",
                   (work() / "." / "FILE001A").u8string()),
       {{"FILE0000", sample.f0000}, {"FILE001A", sample.d88}, {"FILE1005", sample.f1005}}},
  };
#if !defined(_WIN32)
  // Windows has no FIFOs or device nodes, and no file-size limit.
  const std::string full = "/dev/full";
  cases.push_back({"a FIFO where a file goes",
                   [this] {
                     fs::create_directory(work() / "000");
                     mkfifo((work() / "000" / "FILE0000").c_str(), 0600);
                   },
                   {"extract", input()},
                   "talvenrode: will not overwrite 000/FILE0000: it is a FIFO, not a regular "
                   "file\n" +
                       other,
                   {{"000/", {}},
                    {"000/FILE0000|fifo", {}},
                    {"000/FILE001A", sample.f001a},
                    {"002/", {}},
                    {"002/FILE1005", sample.f1005}}});
  cases.push_back({"a link to a device where a file goes",
                   [this, &full] {
                     fs::create_directory(work() / "000");
                     fs::create_symlink(full, work() / "000" / "FILE0000");
                   },
                   {"extract", input()},
                   "talvenrode: will not overwrite 000/FILE0000: it is a character device, not a "
                   "regular file\n" +
                       other,
                   {{"000/", {}},
                    {"000/FILE0000@", Bytes(full.begin(), full.end())},
                    {"000/FILE001A", sample.f001a},
                    {"002/", {}},
                    {"002/FILE1005", sample.f1005}}});
  cases.push_back(
      {"a file larger than the file-size limit",
       nullptr,
       {"extract", input()},
       other + "talvenrode: cannot write 002/FILE1005: " + std::string(std::strerror(EFBIG)) + "\n",
       {{"000/", {}}, {"000/FILE0000", sample.f0000}, {"000/FILE001A", sample.f001a}, {"002/", {}}},
       4096});  // FILE1005 has 5,120 bytes
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_work();
    write_input(sample.d88);
    if (c.prepare) c.prepare();
    RunOptions how;
    how.file_size_limit = c.file_size_limit;
    how.timeout_seconds = 60;  // opened for writing, a FIFO would wait for a reader
    const CommandResult result = run_command(TALVENRODE_PATH, c.args, work(), how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(c.err));
    expect_tree(tree_of(work()), c.tree);
  }
}

TEST_F(ToolkitTest, FlatExtractOfTwoDisksOfOneNumberIsRefused) {
  write_input(
      d88test::concat({GameDiskBuilder().name("ONE").file(0, 0, 0, Bytes(4, 1)).build(),
                       GameDiskBuilder().name("TWO").disk_number(2).build(),
                       GameDiskBuilder().name("ONE AGAIN").file(1, 0, 0, Bytes(4, 2)).build(),
                       GameDiskBuilder().name("TWO AGAIN").disk_number(2).build()}));
  const std::string refused = "talvenrode: cannot extract " + input() + " with --flat: ";
  const CommandResult result = run({"extract", input(), "--flat", "-C", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            console_text(refused +
                         "image 0 \"ONE\" and image 2 \"ONE AGAIN\" are both disk 1, whose files "
                         "would overwrite each other\n" +
                         refused +
                         "image 1 \"TWO\" and image 3 \"TWO AGAIN\" are both disk 2, whose files "
                         "would overwrite each other\n"));
  expect_tree(tree_of(work()), {});
  // Each in a directory of its own, they do not meet.
  EXPECT_EQ(run({"extract", input(), "-C", "out"}).status, 0);
}

// ---- Paths ----------------------------------------------------------------------------

TEST_F(ToolkitTest, NonAsciiPathsWork) {
  // No Western code page holds these names, so on Windows only the wide-character
  // command line and file API reach them.
  const fs::path folder = temp_.path() / fs::u8path(u8"ディスク");
  const fs::path d88 = folder / fs::u8path(u8"冬の城.d88");
  const std::string output = u8"展開先/新しい/深い";
  fs::create_directory(folder);
  write_input(GameDiskBuilder().name("JP").file(0, 0, 0, Bytes(5, 9)).entry(1, 90, 0, 4).build());
  fs::copy_file(input(), d88);

  const CommandResult extracted = run({"extract", d88.u8string(), "-C", output});
  EXPECT_EQ(extracted.status, 3);
  EXPECT_EQ(extracted.out, "");
  EXPECT_EQ(extracted.err, console_text("talvenrode: warning: " + output +
                                        "/000/FILE0001: nothing of its 4 bytes could be read; "
                                        "no file is written\n"));
  expect_tree(tree_of(work() / fs::u8path(output)), {{"000/", {}}, {"000/FILE0000", Bytes(5, 9)}});

  const CommandResult listed = run({"list", "--json", d88.u8string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  const Json got = Json::parse(listed.out, nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << listed.out;
  EXPECT_EQ(got.value("file", ""), d88.u8string());
}

}  // namespace
