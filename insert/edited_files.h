#ifndef INSERT_EDITED_FILES_H
#define INSERT_EDITED_FILES_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_kind.h"

namespace talvenrode {

/// One edited file, as far as insert needs to know it.
struct EditedFile {
  enum class Status { kAbsent, kRead, kFailed };
  Status status = Status::kAbsent;
  int error = 0;  // kFailed: the errno-style reason, or 0 when `kind` is what is wrong
  /// kFailed: what stands there when it is no regular file (a FIFO, a device), else
  /// kRegular.
  FileKind kind = FileKind::kRegular;
  /// kFailed: it is the file the command writes to (error 0), and so was not read.
  bool written = false;
  std::uint64_t size = 0;  // kRead: its size in bytes
  /// kRead: the file's bytes, unless it is larger than a catalogue entry can say, when
  /// its size alone tells what becomes of it.
  std::vector<std::uint8_t> bytes;
};

/// Where edited files come from. Paths are relative to a root, with "/" between their
/// parts, as extraction names its outputs: "000/FILE001A", or "FILE001A" when flat.
class EditedFiles {
 public:
  virtual ~EditedFiles() = default;

  /// Reads the file at `path` into `file`, whose buffer may be reused.
  virtual void read(const std::string& path, EditedFile& file) = 0;

  /// Adds every file that an output path may name: those in the root, and those in its
  /// directories whose names are three digits; when `deeper`, those one directory further
  /// down too: in every directory of the root, and in the three-digit directories of
  /// those. Returns 0, or the errno-style reason the root could not be listed.
  virtual int list(std::vector<std::string>& paths, bool deeper) = 0;

  /// Whether there is anything at `path`, as a file system that ignores case finds it.
  virtual bool has(const std::string& path) = 0;
};

/// The files below a directory of the file system. A file that is `written`, the file the
/// command writes to whatever its name (standard output), is not read: it fails.
class DirectoryEdits : public EditedFiles {
 public:
  explicit DirectoryEdits(std::filesystem::path root, FileIdentity written = {})
      : root_(std::move(root)), prefix_((root_ / "").u8string()), written_(written) {}

  void read(const std::string& path, EditedFile& file) override;
  int list(std::vector<std::string>& paths, bool deeper) override;
  bool has(const std::string& path) override;

 private:
  std::filesystem::path root_;
  std::string prefix_;  // root_ with a separator after it, which each file's path follows
  FileIdentity written_;
};

/// Files held in memory by path, for tests and fuzzing.
class MemoryEdits : public EditedFiles {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  void read(const std::string& path, EditedFile& file) override;
  int list(std::vector<std::string>& paths, bool deeper) override;
  bool has(const std::string& path) override { return files.count(path) != 0; }
};

}  // namespace talvenrode

#endif  // INSERT_EDITED_FILES_H
