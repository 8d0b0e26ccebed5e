#include "platform/output_path.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/error_number.h"
#include "platform/file_identity.h"

namespace talvenrode {
namespace {

namespace fs = std::filesystem;

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int kMostLinks = 40;

// The platform-specific part: what a replaced file keeps, and whether a directory takes
// new files.

#if defined(_WIN32)

void look_at_existing(const fs::path& path, OutputPath& output) {
  std::error_code ignored;
  const fs::perms perms = fs::status(path, ignored).permissions();
  output.existing.known = true;
  output.existing.mode = (perms & fs::perms::owner_write) == fs::perms::none ? 0444 : 0666;
  // The file's own count of its names, which std::filesystem does not give here.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information = {};
  if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information)) {
    output.links = information.nNumberOfLinks;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// A Windows directory has no write permission of its own to look at; access control
// lists are beyond what this looks at, and the creation of the temporary file says so.
int directory_takes_files(const fs::path&) { return 0; }

#else

void look_at_existing(const fs::path& path, OutputPath& output) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  output.existing.known = true;
  output.existing.mode = status.st_mode & 0777;
  output.existing.owner = status.st_uid;
  output.existing.group = status.st_gid;
  output.links = status.st_nlink;
}

// Root may write where the mode says no, but not on a read-only file system, which
// access() reports too.
int directory_takes_files(const fs::path& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

#endif

/// Follows the links from `path` on; sets `output.target` and `output.kind` to where they
/// end and what is there.
void follow_links(const fs::path& path, OutputPath& output) {
  fs::path at = path;
  int error = 0;
  FileKind kind = file_kind_at(at, error);
  for (int hops = 0; kind == FileKind::kSymlink; ++hops) {
    std::error_code read;
    const fs::path to = hops < kMostLinks ? fs::read_symlink(at, read) : fs::path();
    if (hops >= kMostLinks || read) {
      output.problem = OutputProblem::kCannotFollow;
      output.error = hops >= kMostLinks ? ELOOP : errno_of(read, EIO);
      output.target = at;
      return;
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
    output.through_link = true;
    kind = file_kind_at(at, error);
  }
  output.target = at;
  output.kind = kind;
  if (error != 0) {
    output.problem = OutputProblem::kCannotCreate;  // a part of the path is in the way
    output.error = error;
  }
}

/// Whether a new file can be made beside `target`, as the replacement makes its
/// temporary file: 0, or the errno-style reason.
int directory_error(const fs::path& target) {
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code looked;
  const fs::file_status status = fs::status(directory, looked);
  if (status.type() == fs::file_type::not_found) return ENOENT;
  if (looked) return errno_of(looked, EIO);
  if (!fs::is_directory(status)) return ENOTDIR;
  return directory_takes_files(directory);
}

}  // namespace

bool may_write_over(FileKind kind) {
  return kind == FileKind::kMissing || kind == FileKind::kRegular;
}

bool would_replace(const OutputPath& output, const fs::path& file) {
  return !output.standard_output && output.kind == FileKind::kRegular &&
         same_file(output.target, file);
}

OutputPath prepare_output(const fs::path& path, OutputMode mode) {
  OutputPath output;
  output.mode = mode;
  if (path.empty()) {
    output.problem = OutputProblem::kEmptyName;
    return output;
  }
  // Standard output is a whole output's; extraction's files are named by the disk.
  if (path == fs::path("-") && mode == OutputMode::kWhole) {
    output.standard_output = true;
    // A D88 file is no sight for a terminal, and its bytes could drive one.
    if (standard_output_is_terminal()) output.problem = OutputProblem::kTerminal;
    return output;
  }
  follow_links(path, output);
  if (!output.ok() || mode == OutputMode::kInPlace) return output;
  if (!may_write_over(output.kind)) {
    output.problem = OutputProblem::kNotRegular;
    return output;
  }
  if (!output.target.has_filename()) {
    output.problem = OutputProblem::kDirectoryName;
    return output;
  }
  if (output.kind == FileKind::kRegular) look_at_existing(output.target, output);
  output.error = directory_error(output.target);
  if (output.error != 0) output.problem = OutputProblem::kCannotCreate;
  return output;
}

ReplaceResult replace_output(const OutputPath& output, Contents& contents,
                             const ReplaceFault& fault) {
  ReplaceOptions options;
  options.keep = output.existing;
  options.fault = fault;
  return replace_file(output.target, contents, options);
}

ReplaceResult replace_output(const OutputPath& output, const std::uint8_t* bytes, std::size_t size,
                             const ReplaceFault& fault) {
  BytesContents contents(bytes, size);
  return replace_output(output, contents, fault);
}

#if defined(_WIN32)

bool standard_output_is_terminal() {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void make_standard_output_binary() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

#else

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void make_standard_output_binary() {}

#endif

}  // namespace talvenrode
