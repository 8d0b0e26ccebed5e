#include "insert/edit_layout.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "disk/layout.h"

namespace talvenrode {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = path.find('/', from)) != std::string::npos; from = at + 1) {
    parts.push_back(path.substr(from, at - from));
  }
  parts.push_back(path.substr(from));
  return parts;
}

/// A listed path read as a game file's path below `depth` leading directories: `lead`
/// (those directories), `directory` (an image's, or "" for a flat name) and `name`.
struct Shape {
  std::string lead;
  std::string directory;
  std::string name;
};

bool shape_of(const std::vector<std::string>& parts, std::size_t depth, Shape& shape) {
  if (parts.size() != depth + 1 && parts.size() != depth + 2) return false;
  shape = {};
  for (std::size_t i = 0; i < depth; ++i) shape.lead += parts[i] + "/";
  if (!shape.lead.empty()) shape.lead.pop_back();
  if (parts.size() == depth + 2) {
    shape.directory = parts[depth];
    if (!is_image_directory_name(shape.directory)) return false;
  }
  shape.name = parts.back();
  return is_output_name(upper(shape.name));
}

/// The paths insert reads, and where each output name is read.
class ReadPaths {
 public:
  ReadPaths(const std::vector<std::string>& read, Layout layout) : layout_(layout) {
    for (const std::string& path : read) {
      paths_.insert(path);
      const std::size_t slash = path.rfind('/');
      by_name_.emplace(slash == std::string::npos ? path : path.substr(slash + 1), path);
    }
  }

  bool has(const std::string& path) const { return paths_.count(path) != 0; }

  /// The path read for `shape`'s file: at its own place when `same_place`, else anywhere
  /// its name is read. "" if none.
  std::string match(const Shape& shape, bool& same_place) const {
    const std::string name = upper(shape.name);
    const bool flat_shape = shape.directory.empty();
    const bool same_layout = flat_shape == (layout_ == Layout::kFlat);
    same_place = false;
    if (same_layout) {
      const std::string here = flat_shape ? name : shape.directory + "/" + name;
      if (has(here)) {
        same_place = true;
        return here;
      }
    }
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? std::string() : it->second;
  }

  Layout layout() const { return layout_; }

 private:
  const Layout layout_;
  std::unordered_set<std::string> paths_;
  std::unordered_map<std::string, std::string> by_name_;  // the first path of each name
};

/// Whether a listed `path` found only in another case than `read` is what a file system
/// that ignores case gives for `read`, so that it is read after all.
bool read_all_the_same(EditedFiles& edits, const std::set<std::string>& listed,
                       const std::string& read) {
  return listed.count(read) == 0 && edits.has(read);
}

void find_not_read(EditedFiles& edits, const std::set<std::string>& listed, const ReadPaths& read,
                   std::vector<NotRead>& not_read) {
  for (const std::string& path : listed) {
    if (read.has(path)) continue;
    Shape shape;
    if (!shape_of(parts_of(path), 0, shape)) continue;
    bool same_place = false;
    const std::string read_path = read.match(shape, same_place);
    if (read_path.empty()) {
      not_read.push_back({path, NotRead::Why::kNoSuchSlot, std::string()});
    } else if (!same_place) {
      not_read.push_back({path, NotRead::Why::kPlace, read_path});
    } else if (!read_all_the_same(edits, listed, read_path)) {
      not_read.push_back({path, NotRead::Why::kCase, read_path});
    }
  }
}

/// Whether any path insert reads is there, as listed or as a file system that ignores
/// case finds it.
bool reads_any(EditedFiles& edits, const std::set<std::string>& listed, const ReadPaths& read) {
  for (const std::string& path : listed) {
    if (read.has(path)) return true;
  }
  for (const std::string& path : listed) {
    Shape shape;
    bool same_place = false;
    if (!shape_of(parts_of(path), 0, shape)) continue;
    const std::string read_path = read.match(shape, same_place);
    if (same_place && read_all_the_same(edits, listed, read_path)) return true;
  }
  return false;
}

/// How files may lie otherwise; the simpler ways first, which win a tie.
struct Way {
  std::size_t depth;
  bool other_case;
  bool other_layout;
  std::string lead;
  bool operator<(const Way& other) const {
    return std::tie(depth, other_case, other_layout, lead) <
           std::tie(other.depth, other.other_case, other.other_layout, other.lead);
  }
};

bool find_mismatch(const std::set<std::string>& listed, const ReadPaths& read,
                   LayoutMismatch& mismatch) {
  std::map<Way, LayoutMismatch> ways;
  for (const std::string& path : listed) {
    const std::vector<std::string> parts = parts_of(path);
    for (std::size_t depth = 0; depth <= 1; ++depth) {
      Shape shape;
      if (!shape_of(parts, depth, shape)) continue;
      bool same_place = false;
      const std::string read_path = read.match(shape, same_place);
      const bool flat_shape = shape.directory.empty();
      const bool other_layout = flat_shape != (read.layout() == Layout::kFlat);
      // A file in another image's directory is in no other layout: it is a stray.
      if (read_path.empty() || (!same_place && !other_layout)) continue;
      const std::size_t slash = read_path.rfind('/');
      const std::string read_name =
          slash == std::string::npos ? read_path : read_path.substr(slash + 1);
      const Way way{depth, shape.name != read_name, other_layout, shape.lead};
      LayoutMismatch& found = ways[way];
      if (found.count++ == 0) {
        found = {path, read_path, 1, shape.lead, other_layout, way.other_case};
      }
    }
  }
  const LayoutMismatch* best = nullptr;
  for (const auto& [way, found] : ways) {
    if (best == nullptr || found.count > best->count) best = &found;
  }
  if (best == nullptr) return false;
  mismatch = *best;
  return true;
}

}  // namespace

LayoutCheck check_layout(EditedFiles& edits, const std::vector<std::string>& read, Layout layout) {
  LayoutCheck check;
  const ReadPaths paths(read, layout);
  std::vector<std::string> names;
  check.error = edits.list(names, false);
  if (check.error != 0) return check;
  std::set<std::string> listed(names.begin(), names.end());
  if (reads_any(edits, listed, paths)) {
    find_not_read(edits, listed, paths, check.not_read);
    return check;
  }
  // Nothing is read: the tree may lie one directory down.
  names.clear();
  if (edits.list(names, true) == 0) listed.insert(names.begin(), names.end());
  check.mismatched = find_mismatch(listed, paths, check.mismatch);
  if (!check.mismatched) find_not_read(edits, listed, paths, check.not_read);
  return check;
}

}  // namespace talvenrode
