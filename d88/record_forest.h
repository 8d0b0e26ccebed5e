#ifndef D88_RECORD_FOREST_H
#define D88_RECORD_FOREST_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace d88 {

class FileSource;

/// Every sector walk of a D88 file answered from one look at each record any walk can
/// reach, for files whose walks run long: crafted ones, where many track starts point
/// into the same long chain of records and a walk from each would read tens of thousands
/// of headers again.
///
/// A record's header says where the next one lies, so the records reachable from the
/// track starts form a forest: each record's parent is the record that follows it (none
/// where the file ends inside the next header, or where the record's sector count is 0,
/// as no walk goes past such a record). A walk from a start follows the path to the root,
/// and a record's depth, counted from 1 at the root, tells how far along a walk it lies:
/// the walk from s meets record p after depth(s) - depth(p) records. The walk's stops
/// become keys on that path: the count of p ends it after p exactly when
/// depth(p) + count(p) - 1 = depth(s), a root whose count is 0 ends it before that root,
/// and the bound ends it after kMaxWalkRecords records. Finding a sector is then finding
/// the record nearest to s on the path with the sector's ID, above the walk's end.
///
/// Both questions are "the nearest record on the path up from s with key K", answered
/// over the forest cut into heavy paths: every path to a root crosses O(log n) of them,
/// and each keeps its records sorted by key and depth. Building costs O(n log n) for the
/// n records reachable, each header read once; a question costs O(log^2 n).
class RecordForest {
 public:
  /// Where a sector read's walk from one start goes: from `node` up to depth `lowest`.
  struct Walk {
    int node = -1;  // the record at the start; -1: no whole header there, nothing to find
    int lowest = 0;
  };

  /// A record found by its ID.
  struct Found {
    std::int64_t header_offset = -1;  // < 0: none
    int length = 0;                   // its data length field
  };

  /// Reads the records reachable from every offset in `starts` through `source`, and
  /// indexes them. False, with nothing kept, on a read error of the source or when there
  /// is no memory for the index.
  bool build(FileSource& source, std::vector<std::int64_t> starts);
  void clear();
  bool empty() const { return nodes_.empty() && starts_.empty(); }

  /// Record headers read by the last build.
  std::uint64_t records_read() const { return records_read_; }

  /// The walk from `start`, which must be one of the offsets the forest was built from.
  Walk walk_from(std::int64_t start) const;
  /// The first record of `walk` whose ID bytes (C, H, R, N) are `id`, as a sector read
  /// finds it; none if the walk meets none.
  Found find(const Walk& walk, std::uint32_t id) const;

 private:
  struct Node {
    std::int64_t position;
    std::uint32_t id;  // C | H << 8 | R << 16 | N << 24
    std::uint16_t count;
    std::uint16_t length;
    std::int32_t parent;  // -1: a root
    std::int32_t depth;   // 1 at a root
  };
  /// A heavy path: its records from its head (the one nearest the root) down, and the
  /// ranges of its records' keys in ids_ and stops_.
  struct Path {
    std::int32_t head;
    std::int32_t first;  // in path_nodes_
    std::int32_t ids_begin, ids_end;
    std::int32_t stops_begin, stops_end;
  };
  template <typename Key>
  using Keys = std::vector<std::pair<Key, std::int32_t>>;  // (key, depth), sorted per path

  bool explore(FileSource& source, const std::vector<std::int64_t>& starts);
  bool index();
  /// Each record's child with the largest subtree, or -1 for a leaf.
  std::vector<std::int32_t> heavy_children() const;
  /// The record nearest to `node` on its path up (itself included) whose key in `keys`
  /// is `key` and whose depth is at least `lowest`; -1 if there is none.
  template <typename Key>
  int nearest_up(int node, Key key, int lowest, const Keys<Key>& keys, bool stops) const;
  int root_of(int node) const;

  std::deque<Node> nodes_;  // in blocks: no copy of them all as they grow
  std::vector<std::pair<std::int64_t, std::int32_t>> starts_;  // sorted; node -1: none
  std::vector<std::int32_t> path_of_;                          // by node
  std::vector<Path> paths_;
  std::vector<std::int32_t> path_nodes_;
  Keys<std::uint32_t> ids_;
  Keys<std::int32_t> stops_;  // depth + count - 1 of every record whose count is not 0
  std::uint64_t records_read_ = 0;
};

}  // namespace d88

#endif  // D88_RECORD_FOREST_H
