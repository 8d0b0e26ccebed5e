// The output's safety as one table: what stands where an output goes, and what each way of
// writing makes of it: whole (prepare_output, would_replace, replace_output), in place
// (write_output_file), and standard output opened there (standard_output_is). Each case
// runs in a fresh directory holding the input, game.d88, and compares the whole directory
// afterwards, so that a temporary file left behind, a link replaced by a file or an input
// touched fails it as surely as a refusal missed.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "platform/file_identity.h"
#include "platform/file_kind.h"
#include "platform/output_file.h"
#include "platform/output_path.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::Tree;
using talvenrode::FileKind;

const Bytes kInput = d88test::pattern(300, 1);
const Bytes kOld = d88test::pattern(200, 2);
const Bytes kWritten = d88test::pattern(5000, 3);
constexpr unsigned kOldMode = 0640;

// The errno of opening a directory for writing: Windows refuses access.
#if defined(_WIN32)
constexpr int kDirectoryInTheWay = EACCES;
#else
constexpr int kDirectoryInTheWay = EISDIR;
#endif

/// What a way of writing made of the output, in terms common to both modes.
enum class Fault {
  kNone,          // written
  kNotRegular,    // refused: `kind` stands there
  kIsAnInput,     // refused: the output leads to the input
  kCannotFollow,  // refused: a link on the way cannot be followed (`error`)
  kCannotCreate,  // the system refused to open or create it (`error`)
  kCannotWrite,   // the bytes did not all go (`error`)
  kDiffers,       // kept, as asked: a regular file whose bytes differ stands there
  kOther,
};

struct Outcome {
  Fault fault = Fault::kNone;
  int error = 0;
  FileKind kind = FileKind::kMissing;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.fault == b.fault && a.error == b.error && a.kind == b.kind;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  static const char* const kFaults[] = {"written",       "not regular",   "is an input",
                                        "cannot follow", "cannot create", "cannot write",
                                        "other"};
  return out << kFaults[static_cast<int>(o.fault)] << ", error " << o.error << ", "
             << talvenrode::file_kind_name(o.kind);
}

const Outcome kWrittenOk{};
const Outcome kRefusedAsInput{Fault::kIsAnInput};
Outcome not_regular(FileKind kind) { return {Fault::kNotRegular, 0, kind}; }

/// Where standard output, opened at the output's path, writes.
enum class Stdout {
  kApart,      // not over the input
  kOnInput,    // over the input: standard_output_is must say so
  kCannotOpen  // no file can be opened there for writing (a socket, a loop of links)
};

struct SafetyCase {
  const char* name;
  /// Makes what stands in `dir` beside game.d88.
  std::function<void(const fs::path& dir)> prepare;
  const char* output;  // the path written, in the case's directory
  /// The file in the directory's tree that holds the bytes once they are written: the
  /// output, or where its links lead.
  const char* target;
  Outcome whole;
  Outcome in_place;
  Stdout standard_output;
  bool posix_only = false;  // FIFOs, sockets, devices and symbolic links
  /// The target's permission bits once written (POSIX); 0: not looked at.
  unsigned mode = 0;
  /// Every write fails past the first few bytes, as with a full disk.
  bool write_fails = false;
};

void nothing(const fs::path&) {}

/// The read ends of FIFOs a case holds open while it writes.
std::vector<int> readers;

/// Closes them, having checked that no byte reached them.
void close_readers() {
#if !defined(_WIN32)
  for (const int fd : readers) {
    char byte = 0;
    EXPECT_LT(read(fd, &byte, 1), 1) << "a byte was written to a FIFO";
    close(fd);
  }
#endif
  readers.clear();
}

void old_file(const fs::path& dir) {
  ASSERT_TRUE(d88test::write_file(dir / "out", kOld));
  fs::permissions(dir / "out", static_cast<fs::perms>(kOldMode));
}

[[maybe_unused]] void link_to(const fs::path& dir, const char* to) {
  fs::create_symlink(to, dir / "out");
}

#if !defined(_WIN32)
void socket_at(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}
#endif

std::vector<SafetyCase> safety_cases() {
  std::vector<SafetyCase> cases = {
      {"nothing", nothing, "out", "out", kWrittenOk, kWrittenOk, Stdout::kApart},
      {"a regular file, whose mode is kept", old_file, "out", "out", kWrittenOk, kWrittenOk,
       Stdout::kApart, false, kOldMode},
      {"a directory",
       [](const fs::path& dir) { fs::create_directory(dir / "out"); },
       "out",
       "out",
       not_regular(FileKind::kDirectory),
       {Fault::kCannotCreate, kDirectoryInTheWay},
       Stdout::kApart},
      {"the input itself", nothing, "game.d88", "game.d88", kRefusedAsInput, kRefusedAsInput,
       Stdout::kOnInput},
      {"a hard link of the input",
       [](const fs::path& dir) { fs::create_hard_link(dir / "game.d88", dir / "out"); }, "out",
       "out", kRefusedAsInput, kRefusedAsInput, Stdout::kOnInput},
      {"the input, named through ..",
       [](const fs::path& dir) { fs::create_directory(dir / "sub"); }, "sub/../game.d88",
       "game.d88", kRefusedAsInput, kRefusedAsInput, Stdout::kOnInput},
  };
#if !defined(_WIN32)
  const Outcome cannot_write{Fault::kCannotWrite, EFBIG};  // the file-size limit's
  const std::vector<SafetyCase> posix = {
      {"a link to a file, whose target is written and keeps its mode",
       [](const fs::path& dir) {
         ASSERT_TRUE(d88test::write_file(dir / "file", kOld));
         fs::permissions(dir / "file", static_cast<fs::perms>(0604));
         link_to(dir, "file");
       },
       "out", "file", kWrittenOk, kWrittenOk, Stdout::kApart, true, 0604},
      {"a link to a link to a file",
       [](const fs::path& dir) {
         ASSERT_TRUE(d88test::write_file(dir / "file", kOld));
         fs::create_symlink("file", dir / "middle");
         link_to(dir, "middle");
       },
       "out", "file", kWrittenOk, kWrittenOk, Stdout::kApart, true},
      {"a dangling link, whose target is made",
       [](const fs::path& dir) { link_to(dir, "missing"); }, "out", "missing", kWrittenOk,
       kWrittenOk, Stdout::kApart, true},
      {"a loop of links",
       [](const fs::path& dir) { link_to(dir, "out"); },
       "out",
       "out",
       {Fault::kCannotFollow, ELOOP},
       {Fault::kCannotCreate, ELOOP},
       Stdout::kCannotOpen,
       true},
      {"a FIFO, refused without waiting for a reader",
       [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "out").c_str(), 0600), 0); }, "out", "out",
       not_regular(FileKind::kFifo), not_regular(FileKind::kFifo), Stdout::kApart, true},
      {"a socket", [](const fs::path& dir) { socket_at(dir / "out"); }, "out", "out",
       not_regular(FileKind::kSocket), not_regular(FileKind::kSocket), Stdout::kCannotOpen, true},
      // Opened for writing, a FIFO with a reader is a FIFO at once: only a look at what was
      // opened tells. (A device would be the same, but no test writes near one.)
      {"a FIFO with a reader, refused without a byte written",
       [](const fs::path& dir) {
         ASSERT_EQ(mkfifo((dir / "out").c_str(), 0600), 0);
         readers.push_back(open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
       },
       "out", "out", not_regular(FileKind::kFifo), not_regular(FileKind::kFifo), Stdout::kApart,
       true},
      {"a link to a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         fs::create_directory_symlink("sub", dir / "out");
       },
       "out",
       "out",
       not_regular(FileKind::kDirectory),
       {Fault::kCannotCreate, EISDIR},
       Stdout::kApart,
       true},
      {"the input through a link", [](const fs::path& dir) { link_to(dir, "game.d88"); }, "out",
       "game.d88", kRefusedAsInput, kRefusedAsInput, Stdout::kOnInput, true},
      {"the input through a link to a link",
       [](const fs::path& dir) {
         fs::create_symlink("game.d88", dir / "middle");
         link_to(dir, "middle");
       },
       "out", "game.d88", kRefusedAsInput, kRefusedAsInput, Stdout::kOnInput, true},
      // Whole, the old file stays as it was; in place, it has been truncated and is removed.
      {"nothing, and the write fails", nothing, "out", "out", cannot_write, cannot_write,
       Stdout::kApart, true, 0, true},
      {"a regular file, and the write fails", old_file, "out", "out", cannot_write, cannot_write,
       Stdout::kApart, true, 0, true},
      {"a link to a file, and the write fails",
       [](const fs::path& dir) {
         ASSERT_TRUE(d88test::write_file(dir / "file", kOld));
         link_to(dir, "file");
       },
       "out", "file", cannot_write, cannot_write, Stdout::kApart, true, 0, true},
  };
  cases.insert(cases.end(), posix.begin(), posix.end());
#endif
  return cases;
}

/// Runs `write` with every file it writes limited to a few bytes, where `fails`.
/// A write that waits (on a FIFO) ends the test run within half a minute.
template <typename Write>
Outcome limited(bool fails, Write write) {
#if defined(_WIN32)
  (void)fails;
  return write();
#else
  alarm(30);
  struct Disarm {
    ~Disarm() { alarm(0); }
  } disarm;
  if (!fails) return write();
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 10;
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const Outcome outcome = write();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  return outcome;
#endif
}

Outcome write_whole(const fs::path& path, const fs::path& input) {
  const talvenrode::OutputPath output = talvenrode::prepare_output(path);
  switch (output.problem) {
    case talvenrode::OutputProblem::kNone:
      break;
    case talvenrode::OutputProblem::kNotRegular:
      return not_regular(output.kind);
    case talvenrode::OutputProblem::kCannotFollow:
      return {Fault::kCannotFollow, output.error};
    case talvenrode::OutputProblem::kCannotCreate:
      return {Fault::kCannotCreate, output.error};
    default:
      return {Fault::kOther, output.error};
  }
  if (talvenrode::would_replace(output, input)) return kRefusedAsInput;
  const talvenrode::ReplaceResult replaced =
      talvenrode::replace_output(output, kWritten.data(), kWritten.size());
  if (replaced.ok()) return {};
  return {replaced.failed == talvenrode::ReplaceStep::kWrite ? Fault::kCannotWrite : Fault::kOther,
          replaced.error};
}

Outcome write_in_place(const fs::path& path, const fs::path& input, talvenrode::Existing existing) {
  using talvenrode::OutputFailure;
  const talvenrode::OutputResult result =
      talvenrode::write_output_file(path, kWritten.data(), kWritten.size(), input, existing);
  switch (result.failure) {
    case OutputFailure::kNone:
      return {};
    case OutputFailure::kNotRegular:
      return not_regular(result.kind);
    case OutputFailure::kIsTheInput:
      return kRefusedAsInput;
    case OutputFailure::kCannotCreate:
      return {Fault::kCannotCreate, result.error};
    case OutputFailure::kCannotWrite:
      return {Fault::kCannotWrite, result.error};
    case OutputFailure::kDiffers:
      return {Fault::kDiffers};
    default:
      return {Fault::kOther, result.error};
  }
}

/// The ways of writing an output that the table is run for.
enum class Way { kWhole, kInPlace, kInPlaceKeeping };

/// What `way` makes of case `c`, whose directory held `before`. Keeping a file whose bytes
/// differ is writing in place, but for a regular file at the target that the rules let
/// through: it is kept.
Outcome expected_of(const SafetyCase& c, Way way, const Tree& before) {
  if (way == Way::kWhole) return c.whole;
  const bool kept = way == Way::kInPlaceKeeping && before.count(c.target) != 0 &&
                    (c.in_place.fault == Fault::kNone || c.in_place.fault == Fault::kCannotWrite);
  return kept ? Outcome{Fault::kDiffers} : c.in_place;
}

/// What the case's directory holds after `outcome`: the target written, or as prepared;
/// in place, a file whose write failed is gone.
Tree expected_after(const Tree& before, const SafetyCase& c, const Outcome& outcome, Way way) {
  Tree after = before;
  if (outcome.fault == Fault::kNone) after[c.target] = kWritten;
  if (outcome.fault == Fault::kCannotWrite && way != Way::kWhole) after.erase(c.target);
  return after;
}

void expect_mode_of(const fs::path& path, unsigned mode) {
#if defined(_WIN32)
  (void)path, (void)mode;
#else
  if (mode == 0) return;
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
  EXPECT_EQ(status.st_mode & 07777, mode) << path;
#endif
}

void run_table(Way way) {
  for (const SafetyCase& c : safety_cases()) {
    SCOPED_TRACE(c.name);
    const TempDir temp;
    const fs::path input = temp.path() / "game.d88";
    ASSERT_TRUE(d88test::write_file(input, kInput));
    c.prepare(temp.path());
    const Tree before = d88test::tree_of(temp.path());
    const fs::path path = temp.path() / fs::u8path(c.output);
    const Outcome outcome = limited(c.write_fails, [&] {
      switch (way) {
        case Way::kWhole:
          return write_whole(path, input);
        case Way::kInPlace:
          return write_in_place(path, input, talvenrode::Existing::kReplace);
        case Way::kInPlaceKeeping:
          break;
      }
      return write_in_place(path, input, talvenrode::Existing::kKeepIfDifferent);
    });
    const Outcome expected = expected_of(c, way, before);
    EXPECT_EQ(outcome, expected);
    expect_tree(d88test::tree_of(temp.path()), expected_after(before, c, expected, way));
    if (expected.fault == Fault::kNone) expect_mode_of(temp.path() / c.target, c.mode);
    close_readers();
  }
}

TEST(OutputSafety, WrittenWhole) { run_table(Way::kWhole); }

TEST(OutputSafety, WrittenInPlace) { run_table(Way::kInPlace); }

TEST(OutputSafety, WrittenInPlaceKeepingAFileThatDiffers) { run_table(Way::kInPlaceKeeping); }

#if !defined(_WIN32)
/// Opens `path` as standard output and asks whether it writes over `input`; -1 where
/// nothing can be opened there.
int standard_output_over(const fs::path& path, const fs::path& input) {
  // Read and write, so that a FIFO opens without a reader; a directory opens only to read.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EISDIR) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  const bool over = talvenrode::standard_output_is(input);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return over ? 1 : 0;
}
#endif

TEST(OutputSafety, StandardOutput) {
#if defined(_WIN32)
  GTEST_SKIP() << "standard output is redirected here with POSIX descriptors";
#else
  for (const SafetyCase& c : safety_cases()) {
    if (c.write_fails) continue;  // no write is made
    SCOPED_TRACE(c.name);
    const TempDir temp;
    const fs::path input = temp.path() / "game.d88";
    ASSERT_TRUE(d88test::write_file(input, kInput));
    c.prepare(temp.path());
    const int over = standard_output_over(temp.path() / fs::u8path(c.output), input);
    const int expected = c.standard_output == Stdout::kCannotOpen ? -1
                         : c.standard_output == Stdout::kOnInput  ? 1
                                                                  : 0;
    EXPECT_EQ(over, expected);
    EXPECT_EQ(d88test::read_file(input), kInput);
    close_readers();
  }
  // A pipe holds no bytes a command reads.
  const TempDir temp;
  const fs::path input = temp.path() / "game.d88";
  ASSERT_TRUE(d88test::write_file(input, kInput));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  const bool over = talvenrode::standard_output_is(input);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(ends[0]);
  close(ends[1]);
  EXPECT_FALSE(over) << "a pipe";
#endif
}

}  // namespace
