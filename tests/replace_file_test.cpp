/*
 * Exercises replace_file on real files, each test in a temporary directory of its own. After a
 * call the tests compare the whole directory tree, not just the target, so a stray file left
 * beside it fails them as surely as wrong contents. Failures come both from injected faults and
 * from a real missing directory, and the result must name the step that failed and its errno.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "testing/tree.h"
#include "tests/expect_tree.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using talvenrode::replace_file;
using talvenrode::ReplaceFault;
using talvenrode::ReplaceStep;

TEST(ReplaceFile, ReplacesAnExistingFileOrMakesANewOne) {
  const TempDir temp;
  const Bytes bytes = d88test::pattern(5000, 1);
  ASSERT_TRUE(d88test::write_file(temp.path() / "old.d88", Bytes(10, 1)));
  // Only old.d88 exists beforehand, with 10 bytes that the 5,000 must fully replace.
  for (const char* name : {"old.d88", "new.d88"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(replace_file(temp.path() / name, bytes.data(), bytes.size()).ok());
  }
  expect_tree(d88test::tree_of(temp.path()), {{"old.d88", bytes}, {"new.d88", bytes}});
}

TEST(ReplaceFile, AFailedStepLeavesTheFileAndNoTemporaryFile) {
  const TempDir temp;
  const fs::path path = temp.path() / "out.d88";
  const Bytes old = Bytes(10, 1);
  ASSERT_TRUE(d88test::write_file(path, old));
  const Bytes bytes = d88test::pattern(5000, 1);
  // The old file is written once, before the loop, so each round relies on the failed one before
  // it having left the file untouched.
  for (const ReplaceStep step : {ReplaceStep::kCreate, ReplaceStep::kKeep, ReplaceStep::kWrite,
                                 ReplaceStep::kFlush, ReplaceStep::kClose, ReplaceStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    const talvenrode::ReplaceResult result =
        replace_file(path, bytes.data(), bytes.size(), {{}, ReplaceFault{step, ENOSPC}});
    EXPECT_EQ(result.failed, step);
    EXPECT_EQ(result.error, ENOSPC);
    expect_tree(d88test::tree_of(temp.path()), {{"out.d88", old}});
  }
}

TEST(ReplaceFile, ADirectoryThatIsNotThereFailsTheCreation) {
  const TempDir temp;
  const Bytes bytes(4, 1);
  const talvenrode::ReplaceResult result =
      replace_file(temp.path() / "absent" / "out.d88", bytes.data(), bytes.size());
  EXPECT_EQ(result.failed, ReplaceStep::kCreate);
  EXPECT_EQ(result.error, ENOENT);
  expect_tree(d88test::tree_of(temp.path()), {});
}

TEST(ReplaceFile, TheNewFileKeepsTheModeItIsGiven) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows keeps the read-only mark alone, which the end-to-end tests look at";
#else
  const TempDir temp;
  const fs::path path = temp.path() / "out.d88";
  const Bytes bytes = d88test::pattern(500, 2);
  for (const unsigned mode : {0640u, 0444u, 0600u, 0755u}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(d88test::write_file(path, Bytes(10, 1)));
    talvenrode::ReplaceOptions options;
    // The process's own user and group are given, so keeping the owner needs no privilege.
    options.keep = {true, mode, static_cast<std::uint32_t>(geteuid()),
                    static_cast<std::uint32_t>(getegid())};
    EXPECT_TRUE(replace_file(path, bytes.data(), bytes.size(), options).ok());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits: a regular file's 0100640 compares as 0640.
    EXPECT_EQ(status.st_mode & 07777, mode);
    expect_tree(d88test::tree_of(temp.path()), {{"out.d88", bytes}});
    // Without this, the read-only file of the 0444 round could stop an ordinary user's next
    // write_file.
    fs::remove(path);
  }
#endif
}

}  // namespace
