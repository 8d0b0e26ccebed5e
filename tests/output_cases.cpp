/*
 * Builds the table of situations at the path a command's -o names, and checks a file's mode and
 * owner. output_cases fills one OutputCase per situation from the caller's input and written
 * bytes, then adds the caller's other files to the expected trees. A test calls a case's prepare
 * in its directory, runs the command with the case's output, compares status, messages and tree,
 * and then calls check if there is one. POSIX and Windows get different rows after the shared
 * ones, since the FIFOs, modes and owners need POSIX calls.
 */
#include "tests/output_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

// Stands for an old file's contents, so that a tree comparison can tell an output left alone from
// one that was written.
const Bytes kExisting = d88test::pattern(100, 77);

// A Tree holds a link under its name with "@" after it, and the link's target as bytes, which this
// makes from a string. The Windows build has no link rows, hence maybe_unused.
[[maybe_unused]] Bytes text(const std::string& chars) { return Bytes(chars.begin(), chars.end()); }

}  // namespace

void expect_mode(const std::filesystem::path& path, unsigned mode, unsigned owner, unsigned group) {
#if defined(_WIN32)
  (void)path, (void)mode, (void)owner, (void)group;
#else
  struct stat status {};
  // stat follows links, so for a link this looks at the file it leads to. A failure ends this
  // function but not the caller's test.
  ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky:
  // 0100640 becomes 0640.
  EXPECT_EQ(status.st_mode & 07777, mode) << path;
  EXPECT_EQ(status.st_uid, owner) << path;
  EXPECT_EQ(status.st_gid, group) << path;
#endif
}

std::vector<OutputCase> output_cases(const Bytes& input, const Bytes& written,
                                     [[maybe_unused]] const std::string& what,
                                     const d88test::Tree& also) {
  const auto nothing = [](const fs::path&) {};
  const auto existing = [](const fs::path& dir) {
    d88test::write_file(dir / "out.d88", kExisting);
  };
  // Rows fill OutputCase by position, so a row that needs `terminal` must give `check` first, as
  // nullptr. System errors are worded by strerror, to match the platform the test runs on.
  std::vector<OutputCase> cases = {
    {"a new file", nothing, "out.d88", 0, "", {{"game.d88", input}, {"out.d88", written}}},
    {"an existing file", existing, "out.d88", 0, "", {{"game.d88", input}, {"out.d88", written}}},
    {"the input", nothing, "game.d88", 0, "", {{"game.d88", written}}},
    {"a directory",
     [](const fs::path& dir) { fs::create_directory(dir / "out.d88"); },
     "out.d88",
     1,
     "talvenrode: will not overwrite out.d88: it is a directory, not a regular file\n",
     {{"game.d88", input}, {"out.d88/", {}}}},
    {"a directory, named with a separator at the end",
     [](const fs::path& dir) { fs::create_directory(dir / "out.d88"); },
     "out.d88/",
     1,
     "talvenrode: will not overwrite out.d88/: it is a directory, not a regular file\n",
     {{"game.d88", input}, {"out.d88/", {}}}},
    {"a name with a separator at the end",
     nothing,
     "out.d88/",
     1,
     "talvenrode: will not write out.d88/: a name ending in a separator names a directory\n",
     {{"game.d88", input}}},
    {"an empty name",
     nothing,
     "",
     1,
     "talvenrode: will not write \"\": it is an empty name\n",
     {{"game.d88", input}}},
    {"a directory that is not there",
     nothing,
     "absent/out.d88",
     1,
     std::string("talvenrode: cannot create absent/out.d88: ") + std::strerror(ENOENT) + "\n",
     {{"game.d88", input}}},
    {"a file with two hard links",
     [](const fs::path& dir) {
       d88test::write_file(dir / "out.d88", kExisting);
       // Both names now lead to one file. Afterwards other.d88 must still hold kExisting, so the
       // output has to replace the name out.d88; writing into the old file would change both.
       fs::create_hard_link(dir / "out.d88", dir / "other.d88");
     },
     "out.d88",
     0,
     "talvenrode: warning: out.d88 has 1 more hard link, which keeps the old file; only out.d88 "
     "gets the new one\n",
     {{"game.d88", input}, {"out.d88", written}, {"other.d88", kExisting}}},
    {"standard output", nothing, "-", 0, "", {{"game.d88", input}}},
#if defined(_WIN32)
    // Windows keeps no permission bits but the read-only mark.
    {"an existing read-only file",
     [](const fs::path& dir) {
       d88test::write_file(dir / "out.d88", kExisting);
       fs::permissions(dir / "out.d88",
                       fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                       fs::perm_options::remove);
     },
     "out.d88",
     0,
     "",
     {{"game.d88", input}, {"out.d88", written}},
     [](const fs::path& dir) {
       EXPECT_EQ(fs::status(dir / "out.d88").permissions() & fs::perms::owner_write,
                 fs::perms::none);
       // The write bit is given back once checked, because Windows will not delete a read-only
       // file and the directory has to be cleared.
       fs::permissions(dir / "out.d88", fs::perms::owner_write, fs::perm_options::add);
     }},
#else
    {"an existing file of mode 0640",
     [](const fs::path& dir) {
       d88test::write_file(dir / "out.d88", kExisting);
       // Set after the file is written, since the umask may take bits from the mode a new file
       // gets.
       chmod((dir / "out.d88").c_str(), 0640);
       // Root may give it away; anyone else keeps it.
       if (geteuid() == 0) {
         EXPECT_EQ(chown((dir / "out.d88").c_str(), 1234, 5678), 0);
       }
     },
     "out.d88",
     0,
     "",
     {{"game.d88", input}, {"out.d88", written}},
     [](const fs::path& dir) {
       // The new file must keep the old one's mode and owner: 1234 and 5678 when prepare ran as
       // root and gave it away, otherwise the test's own user and group.
       expect_mode(dir / "out.d88", 0640, geteuid() == 0 ? 1234 : geteuid(),
                   geteuid() == 0 ? 5678 : getegid());
     }},
    {"an existing file of mode 0444",
     [](const fs::path& dir) {
       d88test::write_file(dir / "out.d88", kExisting);
       chmod((dir / "out.d88").c_str(), 0444);
     },
     "out.d88",
     0,
     "",
     {{"game.d88", input}, {"out.d88", written}},
     [](const fs::path& dir) { expect_mode(dir / "out.d88", 0444, geteuid(), getegid()); }},
    {"a link to a file",
     [](const fs::path& dir) {
       d88test::write_file(dir / "disk.d88", kExisting);
       chmod((dir / "disk.d88").c_str(), 0600);
       // The target is relative to the link's own directory. The output must go through the link:
       // out.d88 stays a link and disk.d88 gets the new bytes, still with mode 0600.
       fs::create_symlink("disk.d88", dir / "out.d88");
     },
     "out.d88",
     0,
     "",
     {{"game.d88", input}, {"disk.d88", written}, {"out.d88@", text("disk.d88")}},
     [](const fs::path& dir) { expect_mode(dir / "disk.d88", 0600, geteuid(), getegid()); }},
    {"a link to the input",
     [](const fs::path& dir) { fs::create_symlink("game.d88", dir / "out.d88"); },
     "out.d88",
     0,
     "",
     {{"game.d88", written}, {"out.d88@", text("game.d88")}}},
    {"a dangling link",
     [](const fs::path& dir) {
       // The directory is there but disk.d88 is not, so the command must create the file the link
       // names and leave the link as it is.
       fs::create_directory(dir / "made");
       fs::create_symlink("made/disk.d88", dir / "out.d88");
     },
     "out.d88",
     0,
     "",
     {{"game.d88", input},
      {"made/", {}},
      {"made/disk.d88", written},
      {"out.d88@", text("made/disk.d88")}}},
    {"a link into a directory that is not there",
     [](const fs::path& dir) { fs::create_symlink("absent/disk.d88", dir / "out.d88"); },
     "out.d88",
     1,
     std::string("talvenrode: cannot create absent/disk.d88 (where out.d88 leads): ") +
         std::strerror(ENOENT) + "\n",
     {{"game.d88", input}, {"out.d88@", text("absent/disk.d88")}}},
    {"a loop of links",
     [](const fs::path& dir) {
       // Each link leads to the other, so following either ends in ELOOP.
       fs::create_symlink("loop.d88", dir / "out.d88");
       fs::create_symlink("out.d88", dir / "loop.d88");
     },
     "out.d88",
     1,
     std::string("talvenrode: cannot follow the link out.d88: ") + std::strerror(ELOOP) + "\n",
     {{"game.d88", input}, {"out.d88@", text("loop.d88")}, {"loop.d88@", text("out.d88")}}},
    {"a FIFO",
     [](const fs::path& dir) { mkfifo((dir / "out.d88").c_str(), 0600); },
     "out.d88",
     1,
     "talvenrode: will not overwrite out.d88: it is a FIFO, not a regular file\n",
     {{"game.d88", input}, {"out.d88|fifo", {}}}},
    {"a link to a FIFO",
     [](const fs::path& dir) {
       mkfifo((dir / "fifo").c_str(), 0600);
       fs::create_symlink("fifo", dir / "out.d88");
     },
     "out.d88",
     1,
     "talvenrode: will not overwrite out.d88: it leads to fifo, which is a FIFO, not a regular "
     "file\n",
     {{"game.d88", input}, {"fifo|fifo", {}}, {"out.d88@", text("fifo")}}},
    {"standard output on a terminal",
     nothing,
     "-",
     1,
     "talvenrode: will not write " + what + " to standard output: it is a terminal\n",
     {{"game.d88", input}},
     nullptr,
     true},
#endif
  };
  // The rows name just game.d88 and what the output makes; a caller's further inputs, such as
  // game.bps, are added here because they must survive in every case.
  for (OutputCase& c : cases) c.after.insert(also.begin(), also.end());
  return cases;
}
