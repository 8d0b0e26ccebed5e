#ifndef INSERT_EDIT_LAYOUT_H
#define INSERT_EDIT_LAYOUT_H

/// What an edit directory holds, against what insert reads
/// ======================================================
///
/// insert reads each used slot's file at exactly the path extract writes it, so a file
/// anywhere else is not read. Before any rule is checked, the names the directory holds
/// are compared with those paths: a directory that holds none of them but the files of
/// another layout (flat files where directories per image are read, or the other way
/// round; names in another case; the whole tree one directory down) is refused, saying
/// what was found; and when files are read, each other file whose name is one of the
/// game's output names, in the wrong place or case, is named.

#include <string>
#include <vector>

#include "disk/layout.h"
#include "insert/edited_files.h"

namespace talvenrode {

/// A file of the edit directory that is not read although its name is an output name.
struct NotRead {
  enum class Why {
    kNoSuchSlot,  // no used slot has that name (nor, when adding, an empty one)
    kCase,        // it differs from the path read only in case
    kPlace,       // that file is read from another place
  };
  std::string path;  // as the directory holds it, with "/" between the parts
  Why why = Why::kNoSuchSlot;
  std::string read_path;  // kCase, kPlace: the path insert reads instead
};

/// Files that the directory holds, and insert would read if they were laid out otherwise,
/// when it holds none that it reads.
struct LayoutMismatch {
  std::string first;          // the first of them in name order, as the directory holds it
  std::string first_read;     // the path insert reads for that one
  int count = 0;              // how many there are
  std::string deeper;         // the directory below the root that holds them; "": the root
  bool other_layout = false;  // they lie as the other layout puts them
  bool other_case = false;    // their names differ from the output names in case
};

struct LayoutCheck {
  int error = 0;  // errno-style: the root could not be listed, and nothing else is known
  bool mismatched = false;
  LayoutMismatch mismatch;        // when `mismatched`
  std::vector<NotRead> not_read;  // in name order; when files are read
  /// The optional paths that are there, as indexes into them, in order; when files are read.
  std::vector<std::size_t> optional_found;
};

/// Compares what `edits` holds with `read`, the paths insert reads from it (one per used
/// slot, in `layout`), and `optional`, those it reads only where a file is there (of
/// empty slots, when adding). Where a name is found only in another case, `edits` is
/// asked whether the path read is there all the same, as on a file system that ignores
/// case.
LayoutCheck check_layout(EditedFiles& edits, const std::vector<std::string>& read, Layout layout,
                         const std::vector<std::string>& optional = {});

}  // namespace talvenrode

#endif  // INSERT_EDIT_LAYOUT_H
