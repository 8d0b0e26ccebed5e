#include "insert/edit_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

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

std::string_view name_in(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/// The paths insert reads, and where each output name is read. Sorted indexes into the
/// paths rather than sets of copies: there may be one for each of 32,768 files. The
/// optional paths come after the others, and are read only where there is a file.
class ReadPaths {
 public:
  ReadPaths(const std::vector<std::string>& read, const std::vector<std::string>& optional,
            Layout layout)
      : layout_(layout), required_(read.size()) {
    paths_.reserve(read.size() + optional.size());
    for (const std::string& path : read) paths_.push_back(&path);
    for (const std::string& path : optional) paths_.push_back(&path);
    // Found once for each path, not at each of the sort's comparisons.
    names_.reserve(paths_.size());
    for (const std::string* path : paths_) names_.push_back(name_in(*path));
    by_path_.resize(paths_.size());
    for (std::size_t i = 0; i < paths_.size(); ++i) by_path_[i] = static_cast<std::uint32_t>(i);
    by_name_ = by_path_;
    // The paths come in the order of images and slots, which mostly sorts them already:
    // a look is cheaper than a sort.
    const auto by_path = [this](std::uint32_t a, std::uint32_t b) { return at(a) < at(b); };
    if (!std::is_sorted(by_path_.begin(), by_path_.end(), by_path)) {
      std::sort(by_path_.begin(), by_path_.end(), by_path);
    }
    // Of each name, the path read first comes first.
    const auto by_name = [this](std::uint32_t a, std::uint32_t b) { return names_[a] < names_[b]; };
    if (!std::is_sorted(by_name_.begin(), by_name_.end(), by_name)) {
      std::stable_sort(by_name_.begin(), by_name_.end(), by_name);
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  /// The index of `path` among the paths, or kNone.
  std::size_t find(const std::string& path) const {
    const auto it =
        std::lower_bound(by_path_.begin(), by_path_.end(), path,
                         [this](std::uint32_t a, const std::string& p) { return at(a) < p; });
    return it != by_path_.end() && at(*it) == path ? *it : kNone;
  }
  bool has(const std::string& path) const { return find(path) != kNone; }
  /// find(path) for paths asked for in sorted order, `cursor` (0 at first) kept between
  /// them: a walk along the paths rather than a search of them each time.
  std::size_t find_next(const std::string& path, std::size_t& cursor) const {
    while (cursor < by_path_.size() && at(by_path_[cursor]) < path) ++cursor;
    return cursor < by_path_.size() && at(by_path_[cursor]) == path ? by_path_[cursor] : kNone;
  }
  /// The index into the optional paths of path `index`, or kNone for a path always read.
  std::size_t optional_index(std::size_t index) const {
    return index == kNone || index < required_ ? kNone : index - required_;
  }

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
    const auto it = std::lower_bound(
        by_name_.begin(), by_name_.end(), name,
        [this](std::uint32_t a, const std::string& n) { return names_[a] < std::string_view(n); });
    if (it == by_name_.end() || names_[*it] != name) return std::string();
    return at(*it);
  }

  Layout layout() const { return layout_; }

 private:
  const std::string& at(std::uint32_t index) const { return *paths_[index]; }

  const Layout layout_;
  const std::size_t required_;
  std::vector<const std::string*> paths_;  // those always read, then the optional ones
  std::vector<std::string_view> names_;    // of paths_, their last parts
  std::vector<std::uint32_t> by_path_;     // into paths_, by path
  std::vector<std::uint32_t> by_name_;     // into paths_, by name, then the order read
};

/// What the directory holds, as one sorted list of paths.
class Listed {
 public:
  explicit Listed(std::vector<std::string> paths) : paths_(std::move(paths)) {
    std::sort(paths_.begin(), paths_.end());
    paths_.erase(std::unique(paths_.begin(), paths_.end()), paths_.end());
  }
  void add(std::vector<std::string> more) {
    paths_.insert(paths_.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    std::sort(paths_.begin(), paths_.end());
    paths_.erase(std::unique(paths_.begin(), paths_.end()), paths_.end());
  }
  bool count(const std::string& path) const {
    return std::binary_search(paths_.begin(), paths_.end(), path);
  }
  std::vector<std::string>::const_iterator begin() const { return paths_.begin(); }
  std::vector<std::string>::const_iterator end() const { return paths_.end(); }

 private:
  std::vector<std::string> paths_;
};

/// Whether a listed `path` found only in another case than `read` is what a file system
/// that ignores case gives for `read`, so that it is read after all.
bool read_all_the_same(EditedFiles& edits, const Listed& listed, const std::string& read) {
  return listed.count(read) == 0 && edits.has(read);
}

/// Names the files not read, and finds the optional paths that are there.
void find_not_read(EditedFiles& edits, const Listed& listed, const ReadPaths& read,
                   LayoutCheck& check) {
  std::size_t cursor = 0;
  for (const std::string& path : listed) {
    if (const std::size_t index = read.find_next(path, cursor); index != ReadPaths::kNone) {
      const std::size_t optional = read.optional_index(index);
      if (optional != ReadPaths::kNone) check.optional_found.push_back(optional);
      continue;
    }
    Shape shape;
    if (!shape_of(parts_of(path), 0, shape)) continue;
    bool same_place = false;
    const std::string read_path = read.match(shape, same_place);
    if (read_path.empty()) {
      check.not_read.push_back({path, NotRead::Why::kNoSuchSlot, std::string()});
    } else if (!same_place) {
      check.not_read.push_back({path, NotRead::Why::kPlace, read_path});
    } else if (!read_all_the_same(edits, listed, read_path)) {
      check.not_read.push_back({path, NotRead::Why::kCase, read_path});
    } else if (const std::size_t optional = read.optional_index(read.find(read_path));
               optional != ReadPaths::kNone) {
      check.optional_found.push_back(optional);  // as a file system that ignores case finds it
    }
  }
  std::sort(check.optional_found.begin(), check.optional_found.end());
  check.optional_found.erase(std::unique(check.optional_found.begin(), check.optional_found.end()),
                             check.optional_found.end());
}

/// Whether any path insert reads is there, as listed or as a file system that ignores
/// case finds it.
bool reads_any(EditedFiles& edits, const Listed& listed, const ReadPaths& read) {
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

bool find_mismatch(const Listed& listed, const ReadPaths& read, LayoutMismatch& mismatch) {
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

LayoutCheck check_layout(EditedFiles& edits, const std::vector<std::string>& read, Layout layout,
                         const std::vector<std::string>& optional) {
  LayoutCheck check;
  const ReadPaths paths(read, optional, layout);
  std::vector<std::string> names;
  check.error = edits.list(names, false);
  if (check.error != 0) return check;
  Listed listed(std::move(names));
  if (reads_any(edits, listed, paths)) {
    find_not_read(edits, listed, paths, check);
    return check;
  }
  // Nothing is read: the tree may lie one directory down.
  std::vector<std::string> deeper;
  if (edits.list(deeper, true) == 0) listed.add(std::move(deeper));
  check.mismatched = find_mismatch(listed, paths, check.mismatch);
  if (!check.mismatched) find_not_read(edits, listed, paths, check);
  return check;
}

}  // namespace talvenrode
