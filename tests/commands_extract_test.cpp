// extract and the classic extraction as a second front end calls them: the D88 file as
// bytes in memory, the events recorded and compared field by field with the result. The
// files are written, as extraction's are, into a temporary directory.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "commands/classic_extraction.h"
#include "commands/extract.h"
#include "six_file_disk.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"

namespace talvenrode::commands {
namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::GameDiskBuilder;
using d88test::ImageBuilder;
using d88test::Tree;

// The errno of creating a file where a directory stands: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
constexpr int kDirectoryInTheWay = EISDIR;
#endif

// The six files, by the path extract gives each on disk 1 in image 0.
const Tree kSixFiles = {
    {"000/FILE0000", six_file_disk::kFile0}, {"000/FILE0001", six_file_disk::kFile1},
    {"000/FILE0002", six_file_disk::kFile2}, {"000/FILE0003", six_file_disk::kFile3},
    {"000/FILE0004", six_file_disk::kFile4}, {"000/FILE0005", six_file_disk::kFile5},
};

/// The six-file disk, then an image that is no disk of the game.
Bytes six_files_and_other() {
  // The order sets the numbers the tests rely on: the game disk is image 0, so its files go below
  // 000, and OTHER is image 1, the index its notice and the classic lines carry.
  return d88test::concat(
      {six_file_disk::game_disk().build(), ImageBuilder().name("OTHER").build()});
}

/// What an extraction told, in its order: a notice, or "written PATH".
struct Told {
  std::vector<std::string> order;  // "notice N" or "written PATH"
  // The N of a "notice N" line is an index into this vector.
  std::vector<Notice<ExtractProblem>> notices;
};

// Keeps both kinds of event in one list, so that a test can check where a notice falls between two
// written files as well as what it says.
class Recorder : public ExtractEvents {
 public:
  Told told;

  void noticed(const Notice<ExtractProblem>& notice) override {
    // The number is the size before the push, so the first notice is "notice 0". With the two
    // lines the other way round each number would be one too high for its index.
    told.order.push_back("notice " + std::to_string(told.notices.size()));
    told.notices.push_back(notice);
  }
  void file_written(const std::string& path, const FileRead& read) override {
    told.order.push_back("written " + path);
    // A file read only in part passes here too: the damaged slot 5 is told as written, with 2,816
    // of its 3,000 bytes read.
    EXPECT_TRUE(read.written) << path;
  }
};

/// An expected notice of extract's own, with the fields its case sets.
struct Expected {
  Severity severity;
  ExtractionProblem problem;
};

// Builds the expected problem with the fields most cases need; a test then sets the others on the
// result.
ExtractionProblem problem(ExtractFault fault, const std::string& path = "",
                          const std::string& root = "") {
  // Value-initialised, so that a field no test sets holds its default. expect_notice compares
  // those fields as well, and so catches a notice that fills in something it should not.
  ExtractionProblem problem{};
  problem.fault = fault;
  // The same name request_of gives its in-memory source. The two must be changed together, or the
  // comparisons of `shown` fail.
  problem.shown = "disk.d88";
  problem.root = root;
  problem.path = path;
  return problem;
}

// Compares field by field, so that a failure names the field that differs. A field added to
// ExtractionProblem is not checked until it gets a line here.
void expect_notice(const Notice<ExtractProblem>& got, const Expected& expected) {
  EXPECT_EQ(got.severity, expected.severity);
  const auto* found = std::get_if<ExtractionProblem>(&got.problem);
  // The problem is a variant, and get_if gives null when it holds another alternative. The
  // assertion leaves this function before the null pointer is used, but the caller goes on to its
  // next notice.
  ASSERT_NE(found, nullptr) << "a fault of reading the D88 file";
  const ExtractionProblem& want = expected.problem;
  EXPECT_EQ(found->fault, want.fault);
  EXPECT_EQ(found->shown, want.shown);
  EXPECT_EQ(found->root, want.root);
  EXPECT_EQ(found->path, want.path);
  EXPECT_EQ(found->image, want.image);
  EXPECT_EQ(found->image_name, want.image_name);
  EXPECT_EQ(found->check, want.check);
  EXPECT_EQ(found->clash.first, want.clash.first);
  EXPECT_EQ(found->clash.second, want.clash.second);
  EXPECT_EQ(found->clash.disk_number, want.clash.disk_number);
  EXPECT_EQ(found->first_name, want.first_name);
  EXPECT_EQ(found->second_name, want.second_name);
  EXPECT_EQ(found->read.size, want.read.size);
  EXPECT_EQ(found->read.readable, want.read.readable);
  EXPECT_EQ(found->read.written, want.read.written);
  EXPECT_EQ(found->output.failure, want.output.failure);
  EXPECT_EQ(found->output.error, want.output.error);
  EXPECT_EQ(found->written, want.written);
  EXPECT_EQ(found->kept, want.kept);
}

/// The events told the very notices the result's report holds, and each is `expected`.
void expect_notices(const Told& told, const ExtractResult& result,
                    const std::vector<Expected>& expected) {
  // Both sizes are asserted before the loop, because it indexes both lists by the positions of
  // `expected`. A missing notice then ends in a failed assertion and not in a read past the end.
  ASSERT_EQ(told.notices.size(), result.report.notices().size());
  ASSERT_EQ(told.notices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("notice " + std::to_string(i));
    // The event and the report's notice are each held against the expected one, which also shows
    // them equal to each other in the compared fields.
    expect_notice(told.notices[i], expected[i]);
    expect_notice(result.report.notices()[i], expected[i]);
  }
}

/// The written lines of `told.order`, as paths.
std::vector<std::string> written_of(const Told& told) {
  std::vector<std::string> paths;
  for (const std::string& line : told.order) {
    // rfind from position 0 can match only at the start, so this is a test for the prefix. The
    // prefix has 8 characters: "written 000/FILE0000" gives "000/FILE0000", and "notice 0" is
    // passed over.
    if (line.rfind("written ", 0) == 0) paths.push_back(line.substr(8));
  }
  return paths;
}

// Each test gets its own fixture and so its own temporary directory, but the cases looped over
// within one test share it and must clear `out()` themselves.
class ExtractCommandTest : public ::testing::Test {
 protected:
  /// A request for `bytes` that writes below the temporary directory.
  ExtractRequest request_of(Bytes bytes) const {
    // Fields not set here keep their defaults; tests that want flat output, chosen names or
    // another treatment of existing files set them on the returned request.
    ExtractRequest request;
    request.input = Source::in_memory("disk.d88", std::move(bytes));
    request.directory = out().u8string();
    return request;
  }
  // The fixture does not create this directory. That lets a test tell an extraction refused at the
  // start, which leaves it absent, from one that got as far as writing.
  fs::path out() const { return temp_.path() / "out"; }
  // An output directory that was never made counts as an empty tree, so callers need not check for
  // it first.
  Tree written() const { return fs::exists(out()) ? d88test::tree_of(out()) : Tree{}; }

  TempDir temp_;
};

TEST_F(ExtractCommandTest, WritesEveryFileOfADiskInMemoryAndSaysWhatIsNoDisk) {
  Recorder recorder;
  const ExtractResult result = extract(request_of(six_files_and_other()), recorder);

  const std::vector<std::string> paths = {"000/FILE0000", "000/FILE0001", "000/FILE0002",
                                          "000/FILE0003", "000/FILE0004", "000/FILE0005"};
  // The note about image 1 comes last because the images are taken in order: the six files of
  // image 0 are written before OTHER is looked at.
  std::vector<std::string> order;
  for (const std::string& path : paths) order.push_back("written " + path);
  order.push_back("notice 0");
  EXPECT_EQ(recorder.told.order, order);
  EXPECT_EQ(result.written, paths);
  EXPECT_TRUE(result.kept.empty());
  // An image that is no disk of the game is a note only: it makes the result neither incomplete
  // nor failed.
  EXPECT_FALSE(result.incomplete);
  EXPECT_FALSE(result.report.failed());
  // OTHER is built with a name and no tracks, so the check stops at the catalogue, which cannot be
  // read.
  Expected other{Severity::kNote, problem(ExtractFault::kNotAGameDisk)};
  other.problem.image = 1;
  other.problem.image_name = "OTHER";
  other.problem.check = DiskCheck::kCatalogueUnreadable;
  expect_notices(recorder.told, result, {other});
  // The image that is no disk of the game has no directory.
  Tree tree = kSixFiles;
  // A tree lists a directory as a path with a closing slash and no bytes. kSixFiles holds files
  // alone, so the directory is added here; a "001/" in the output would fail the comparison.
  tree["000/"] = {};
  expect_tree(written(), tree);
}

TEST_F(ExtractCommandTest, ChoosesTheFilesNamedOrRefusesBeforeWritingAny) {
  // Images 0 and 2 are both disk 1 of the game, with OTHER between them. Image 2 has a FILE0000
  // but no FILE0001, which is why asking for those two names can draw on both disks.
  const Bytes two_of_one = d88test::concat(
      {six_file_disk::game_disk("ONE").build(), ImageBuilder().name("OTHER").build(),
       GameDiskBuilder().name("ONE AGAIN").file(0, 3, 0, Bytes(10, 7)).build()});
  // The clash is between images 0 and 2, which share disk number 1. It is a matter of disks, not
  // of single paths: 002/FILE0000 with FILE0001 is refused although the two flat names differ,
  // while 002/FILE0000 alone is accepted because only one disk gives files.
  Expected clash{Severity::kError, problem(ExtractFault::kFlatClash)};
  clash.problem.clash = {0, 2, 1};
  clash.problem.first_name = "ONE";
  clash.problem.second_name = "ONE AGAIN";
  // An unknown name refuses the whole request: FILE0000 exists in the third case, yet it is not
  // written beside the two bad names. Each bad name has its own error, in the order asked.
  // 001/FILE0000 is one of them because image 1 is no disk of the game.
  const struct Case {
    const char* what;
    Bytes bytes;
    bool flat;
    std::vector<std::string> names;
    std::vector<std::string> written;
    std::vector<Expected> notices;
  } cases[] = {
      {"a name of every disk that has it",
       two_of_one,
       false,
       {"FILE0000"},
       {"000/FILE0000", "002/FILE0000"},
       {}},
      {"a path, whatever its case", two_of_one, false, {"000/file0003"}, {"000/FILE0003"}, {}},
      {"names no slot has",
       two_of_one,
       false,
       {"FILE0000", "FILE0099", "001/FILE0000"},
       {},
       {{Severity::kError, problem(ExtractFault::kNoSuchName, "FILE0099")},
        {Severity::kError, problem(ExtractFault::kNoSuchName, "001/FILE0000")}}},
      {"flat, two disks of one number", two_of_one, true, {}, {}, {clash}},
      {"flat, files of both asked for",
       two_of_one,
       true,
       {"002/FILE0000", "FILE0001"},
       {},
       {clash}},
      {"flat, a file of one asked for", two_of_one, true, {"002/FILE0000"}, {"FILE0000"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left by the case before would show up in this one, and would break the check below
    // that a refused request creates no directory.
    fs::remove_all(out());
    ExtractRequest request = request_of(c.bytes);
    request.flat = c.flat;
    request.names = c.names;
    Recorder recorder;
    const ExtractResult result = extract(request, recorder);
    EXPECT_EQ(written_of(recorder.told), c.written);
    EXPECT_EQ(result.written, c.written);
    // Holds for this table because its cases either write what was asked for or are refused
    // outright; none of them is a partial success.
    EXPECT_EQ(result.report.failed(), c.written.empty());
    expect_notices(recorder.told, result, c.notices);
    // The refusal has to come before the output directory itself is created, not just before the
    // first file.
    if (c.written.empty()) {
      EXPECT_FALSE(fs::exists(out())) << d88test::describe(written());
    }
  }
}

TEST_F(ExtractCommandTest, AFileEditedIsKeptUnlessReplacingIsAsked) {
  // Twenty bytes against the 1,000 of slot 1, so the file on disk differs from the disk's in
  // length as well as in content.
  const Bytes edited(20, 0x55);
  const struct Case {
    const char* what;
    Existing existing;
    Bytes there;
    std::vector<std::string> kept;
    std::vector<Expected> notices;
    Bytes after;
  } cases[] = {
      {"an edit, kept",
       Existing::kKeepIfDifferent,
       edited,
       {"000/FILE0001"},
       {{Severity::kWarning, problem(ExtractFault::kOutputFailed, "000/FILE0001")},
        {Severity::kNote, problem(ExtractFault::kEditsKept)}},
       edited},
      {"the disk's bytes, left alone",
       Existing::kKeepIfDifferent,
       six_file_disk::kFile1,
       {},
       {},
       six_file_disk::kFile1},
      {"an edit, kept as -k keeps all",
       Existing::kKeep,
       edited,
       {},
       {{Severity::kWarning, problem(ExtractFault::kOutputFailed, "000/FILE0001")}},
       edited},
      {"an edit, replaced", Existing::kReplace, edited, {}, {}, six_file_disk::kFile1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    fs::create_directories(out() / "000");
    // The file must stand there before extract runs, since the choice between keeping and
    // replacing is made from what it finds at the path.
    ASSERT_TRUE(d88test::write_file(out() / "000" / "FILE0001", c.there));
    ExtractRequest request = request_of(six_file_disk::game_disk().build());
    request.existing = c.existing;
    // A copy, because the cases are constant and the root to expect is known only once the request
    // has its temporary directory.
    std::vector<Expected> notices = c.notices;
    for (Expected& notice : notices) notice.problem.root = request.directory;
    // The first notice is the file left in place. Under kKeep its being there is reason enough
    // (kExists); under kKeepIfDifferent its bytes were compared and found different (kDiffers).
    if (!notices.empty()) {
      notices[0].problem.output.failure =
          c.existing == Existing::kKeep ? OutputFailure::kExists : OutputFailure::kDiffers;
    }
    // Only the kKeepIfDifferent case with an edit has the closing note. It sums up the run, so it
    // has no root or path but two counts: 5 files written and 1 kept make up the six slots.
    if (notices.size() == 2) {
      notices[1].problem.root = "";
      notices[1].problem.written = 5;
      notices[1].problem.kept = 1;
    }
    Recorder recorder;
    const ExtractResult result = extract(request, recorder);
    // Only a file kept for its edits is listed here. Under kKeep the same file also stays as it
    // was, but `kept` is empty and no closing note follows.
    EXPECT_EQ(result.kept, c.kept);
    EXPECT_FALSE(result.report.failed());
    expect_notices(recorder.told, result, notices);
    // A file that already held the disk's bytes counts as written: that case has no notice and
    // still gives 6. Only the cases with a warning drop to 5.
    EXPECT_EQ(result.written.size(), notices.empty() ? 6u : 5u);
    Tree tree = kSixFiles;
    tree["000/"] = {};
    tree["000/FILE0001"] = c.after;
    expect_tree(written(), tree);
    if (!notices.empty()) {
      // The warning comes where the file would have been written, the note at the end.
      EXPECT_EQ(recorder.told.order[1], "notice 0");
      // Such a run records seven lines: five written files, the warning at index 1, straight after
      // FILE0000, and this note as the last.
      if (notices.size() == 2) {
        EXPECT_EQ(recorder.told.order.back(), "notice 1");
      }
    }
  }
}

TEST_F(ExtractCommandTest, SaysWhatTheDiskCouldNotGiveAndWhatCouldNotBeWritten) {
  ImageBuilder damaged = six_file_disk::game_disk().image();
  // A reference is needed, as the erasures have to reach `damaged` itself before build() turns it
  // into bytes. The same goes for track 10 below.
  auto& track4 = damaged.track_at(4).records();
  track4.erase(track4.begin());  // R1, where the run of slot 3's sectors begins
  auto& track10 = damaged.track_at(10).records();
  // Records count from 0, so begin() + 3 is the fourth. Since 2,816 is 11 × 256, its loss costs
  // slot 5 the last 184 of 3,000 bytes.
  track10.erase(track10.begin() + 3);  // R4: slot 5 past its 2,816th byte
  ExtractRequest request = request_of(damaged.build());
  fs::create_directories(out() / "000" / "FILE0002");  // a directory where a file goes

  Recorder recorder;
  const ExtractResult result = extract(request, recorder);
  // The failure comes from the error about FILE0002; the two read problems are warnings. They are
  // what makes the result incomplete.
  EXPECT_TRUE(result.report.failed());
  EXPECT_TRUE(result.incomplete);
  Expected in_the_way{Severity::kError,
                      problem(ExtractFault::kOutputFailed, "000/FILE0002", request.directory)};
  in_the_way.problem.output.failure = OutputFailure::kCannotCreate;
  in_the_way.problem.output.error = kDirectoryInTheWay;
  Expected nothing{Severity::kWarning,
                   problem(ExtractFault::kNothingRead, "000/FILE0003", request.directory)};
  // Size, readable bytes, and whether a file was written. Slot 3 lies 0x800 bytes into its track
  // but is read as a run from the track's first sector, so losing R1 stops the read before its own
  // bytes are reached. With nothing read, no file is made.
  nothing.problem.read = {100, 0, false};
  Expected partial{Severity::kWarning,
                   problem(ExtractFault::kPartialRead, "000/FILE0005", request.directory)};
  partial.problem.read = {3000, 2816, true};
  expect_notices(recorder.told, result, {in_the_way, nothing, partial});
  // A partial file is told as written first and warned of after, so "notice 2" follows FILE0005.
  // The two files that were not written have only a notice in their place.
  EXPECT_EQ(recorder.told.order,
            (std::vector<std::string>{"written 000/FILE0000", "written 000/FILE0001", "notice 0",
                                      "notice 1", "written 000/FILE0004", "written 000/FILE0005",
                                      "notice 2"}));
  // The file keeps its full 3,000 bytes: what could not be read is filled with zeros, so later
  // bytes do not move and the size still agrees with the catalogue.
  Bytes cut = six_file_disk::kFile5;
  std::fill(cut.begin() + 2816, cut.end(), 0);
  expect_tree(written(), {{"000/", {}},
                          {"000/FILE0000", six_file_disk::kFile0},
                          {"000/FILE0001", six_file_disk::kFile1},
                          {"000/FILE0002/", {}},
                          {"000/FILE0004", six_file_disk::kFile4},
                          {"000/FILE0005", cut}});
}

TEST_F(ExtractCommandTest, RefusesWhatIsNoD88FileAndAnOutputDirectoryThatCannotBeMade) {
  {
    Recorder recorder;
    // A D88 header takes 688 bytes, so 100 cannot hold one.
    const ExtractResult result = extract(request_of(Bytes(100, 0)), recorder);
    ASSERT_EQ(result.report.notices().size(), 1u);
    ASSERT_EQ(recorder.told.notices.size(), 1u);
    // A fault of the D88 file itself is the other alternative of the variant, which expect_notice
    // does not accept; its fields are therefore checked here.
    const auto* input = std::get_if<InputProblem>(&result.report.notices()[0].problem);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->fault, InputFault::kShorterThanHeader);
    EXPECT_EQ(input->shown, "disk.d88");
    EXPECT_TRUE(result.report.failed());
  }
  // A plain file now stands where the output directory would be, so a directory below it cannot be
  // made. The block above has written nothing, which leaves the path free for this.
  ASSERT_TRUE(d88test::write_file(out(), Bytes(3, 0)));
  ExtractRequest request = request_of(six_file_disk::game_disk().build());
  request.directory = (out() / "sub").u8string();
  Recorder recorder;
  const ExtractResult result = extract(request, recorder);
  // Here the path is the output directory itself and the root is empty, because the failure comes
  // before any file has a path below it.
  Expected cannot{Severity::kError, problem(ExtractFault::kOutputFailed, request.directory)};
  cannot.problem.output.failure = OutputFailure::kCannotCreateDirectory;
  cannot.problem.output.error = ENOTDIR;
  expect_notices(recorder.told, result, {cannot});
  EXPECT_TRUE(result.written.empty());
}

// ---- the classic extraction ------------------------------------------------------------

/// The classic extraction's events, a line each.
class ClassicRecorder : public ExtractionEvents {
 public:
  std::vector<std::string> lines;

  // In a flat extraction the directory is empty, so the line ends in "-> " with the trailing
  // space, and the expected lines must keep it.
  void image_begun(int index, const char* name, const std::string& directory) override {
    lines.push_back("image " + std::to_string(index) + " " + name + " -> " + directory);
  }
  void not_a_game_disk(int index, DiskCheck why) override {
    lines.push_back("no disk " + std::to_string(index) + " " +
                    std::to_string(static_cast<int>(why)));
  }
  void slot_found(int slot, const std::string& name, const CatalogueEntry& entry) override {
    lines.push_back("slot " + std::to_string(slot) + " " + name + " " + std::to_string(entry.size));
  }
  void file_written(const std::string& path, const FileRead&) override {
    lines.push_back("written " + path);
  }
  // Gives the bytes that could be read, not the size of the file.
  void partial_read(const std::string& path, const FileRead& read) override {
    lines.push_back("partial " + path + " " + std::to_string(read.readable));
  }
  void nothing_read(const std::string& path, const FileRead&) override {
    lines.push_back("nothing " + path);
  }
  // The path can be an image's directory as well as a file: the case with a file in the way
  // expects "failed 000".
  void output_failed(const std::string& path, const OutputResult& result) override {
    lines.push_back("failed " + path + " " + std::to_string(static_cast<int>(result.failure)));
  }
  // A D88 file that cannot be opened does not come through here; the last test expects no line at
  // all, and `opened` tells of it instead.
  void input_failed(int error) override { lines.push_back("input " + std::to_string(error)); }
};

TEST(ClassicExtractionCommandTest, TellsEachSlotBeforeItsFileAndGivesEveryImageItsDirectory) {
  const TempDir temp;
  // Built from the enumerator, as the recorder does, so the expected line stays right if the
  // enumeration is reordered.
  const std::string no_disk =
      "no disk 1 " + std::to_string(static_cast<int>(DiskCheck::kCatalogueUnreadable));
  const struct Case {
    const char* what;
    bool flat;
    const char* in_the_way;  // a file made there first, if any
    bool failed;
    std::vector<std::string> lines;
  } cases[] = {
      {"image directories",
       false,
       nullptr,
       false,
       {"image 0 TALVENRODE 1 -> 000", "slot 0 FILE0000 300", "written 000/FILE0000",
        "slot 1 FILE0001 1000", "written 000/FILE0001", "slot 2 FILE0002 200",
        "written 000/FILE0002", "slot 3 FILE0003 100", "written 000/FILE0003",
        "slot 4 FILE0004 100", "written 000/FILE0004", "slot 5 FILE0005 3000",
        "written 000/FILE0005", "image 1 OTHER -> 001", no_disk}},
      {"flat",
       true,
       nullptr,
       false,
       {"image 0 TALVENRODE 1 -> ", "slot 0 FILE0000 300", "written FILE0000",
        "slot 1 FILE0001 1000", "written FILE0001", "slot 2 FILE0002 200", "written FILE0002",
        "slot 3 FILE0003 100", "written FILE0003", "slot 4 FILE0004 100", "written FILE0004",
        "slot 5 FILE0005 3000", "written FILE0005", "image 1 OTHER -> ", no_disk}},
      // The slots are still told, but none of the image's files is written.
      {"a file where an image directory goes",
       false,
       "000",
       true,
       {"image 0 TALVENRODE 1 -> 000",
        "failed 000 " + std::to_string(static_cast<int>(OutputFailure::kCannotCreateDirectory)),
        "slot 0 FILE0000 300", "slot 1 FILE0001 1000", "slot 2 FILE0002 200", "slot 3 FILE0003 100",
        "slot 4 FILE0004 100", "slot 5 FILE0005 3000", "image 1 OTHER -> 001", no_disk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes below a directory named after its text, so these texts must differ from one
    // another and be valid directory names.
    const fs::path root = temp.path() / c.what;
    fs::create_directories(root);
    if (c.in_the_way != nullptr) {
      // One byte is enough: what matters is that a plain file holds the name 000 when the
      // directory of image 0 is to be made.
      ASSERT_TRUE(d88test::write_file(root / c.in_the_way, {1}));
    }
    ClassicExtractionRequest request;
    request.input = Source::in_memory("disk.d88", six_files_and_other());
    request.flat = c.flat;
    request.output_root = root;
    ClassicRecorder recorder;
    const ClassicExtractionResult result = classic_extraction(request, recorder);
    EXPECT_TRUE(result.opened);
    // Failing to make one image's directory marks the whole run as failed but does not end it:
    // image 1 is still told after the slots of image 0.
    EXPECT_EQ(result.failed, c.failed);
    EXPECT_EQ(recorder.lines, c.lines);
  }
}

TEST(ClassicExtractionCommandTest, AFileThatCannotBeOpenedTellsNothing) {
  const TempDir temp;
  ClassicExtractionRequest request;
  request.input = Source::named((temp.path() / "absent.d88").u8string());
  request.output_root = temp.path();
  ClassicRecorder recorder;
  const ClassicExtractionResult result = classic_extraction(request, recorder);
  EXPECT_FALSE(result.opened);
  EXPECT_TRUE(recorder.lines.empty());
  // The output root is still empty, so no image directory was made before the file was found to be
  // absent.
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

}  // namespace
}  // namespace talvenrode::commands
