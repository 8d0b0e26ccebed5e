/*
 * Answers sector searches from a forest of records that build makes in two steps. First explore
 * reads each reachable header once and links it to the record after it; then index cuts the forest
 * into heavy paths with sorted keys. After that walk_from turns a start into a node and a depth
 * limit, and find searches between them, both through nearest_up and without touching the file. A
 * build that fails leaves nothing but the count of headers read.
 */
#include "d88/record_forest.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <random>

#include "d88/byte_order.h"
#include "d88/d88_file.h"
#include "d88/file_source.h"

namespace d88 {
namespace {

constexpr int kSectorCountOffset = 0x04;
constexpr int kDataLengthOffset = 0x0E;

// More records than a file of 64 MiB holds without records overlapping byte by byte.
// Past it the index gives up, and walks go back to reading headers of their own: slower,
// never wrong. With it the index's peak memory stays under about 270 MiB.
constexpr std::size_t kMaxNodes = std::size_t{1} << 22;

/// The ID bytes C, H, R, N of a record header as one key, as RecordForest::find takes it.
std::uint32_t id_of(const std::uint8_t* header) {
  // Widened before the shift, so that a size code from 0x80 up does not reach the sign bit of an
  // int. C 1, H 0, R 5, N 1 give 0x01050001.
  return static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
         static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
}

/// File offset -> record, while the forest is explored: the records' indexes, found by
/// their offsets. Open addressing with a multiplier drawn at random, so that no crafted
/// file can know which offsets collide.
template <typename Offsets>
class PositionTable {
 public:
  /// `offsets(i)` is the file offset of record i.
  explicit PositionTable(const Offsets& offsets) : offsets_(offsets), multiplier_(random_odd()) {
    grow(12);
  }

  // Gives -1 for an unknown position, as that is what an empty slot holds. The probe ends because
  // insert keeps a quarter of the slots empty.
  std::int32_t find(std::int64_t position) const {
    for (std::size_t i = slot(position);; i = (i + 1) & mask_) {
      if (slots_[i] < 0 || offsets_(slots_[i]) == position) return slots_[i];
    }
  }

  void insert(std::int32_t record) {
    // With 4096 slots, 3072 records fit; the next one doubles the table first.
    if (4 * (used_ + 1) > 3 * slots_.size()) grow(bits_ + 1);
    place(record);
    ++used_;
  }

 private:
  static std::uint64_t random_odd() {
    std::random_device seed;
    // An odd multiplier maps distinct offsets to distinct 64-bit products, so only the cut to the
    // top bits makes them collide.
    return (static_cast<std::uint64_t>(seed()) << 32 | seed()) | 1;
  }
  std::size_t slot(std::int64_t position) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(position) * multiplier_) >>
                                    (64 - bits_));
  }
  void place(std::int32_t record) {
    std::size_t i = slot(offsets_(record));
    while (slots_[i] >= 0) i = (i + 1) & mask_;
    slots_[i] = record;
  }
  void grow(int bits) {
    std::vector<std::int32_t> old(std::size_t{1} << bits, -1);
    old.swap(slots_);
    // Both must be set before place runs, as the slot of every record changes with the table's
    // size.
    bits_ = bits;
    mask_ = slots_.size() - 1;
    for (const std::int32_t record : old) {
      if (record >= 0) place(record);
    }
  }

  const Offsets& offsets_;
  const std::uint64_t multiplier_;
  std::vector<std::int32_t> slots_;  // records; -1: empty
  int bits_ = 0;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace

void RecordForest::clear() { *this = RecordForest(); }

bool RecordForest::build(FileSource& source, std::vector<std::int64_t> starts) {
  clear();
  try {
    std::sort(starts.begin(), starts.end());
    // walk_from searches the starts by bisection, which needs this order.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (explore(source, starts) && index()) return true;
  } catch (const std::bad_alloc&) {
  }
  // clear also resets the counter, so it is carried over: a failed build still reports the headers
  // it read.
  const std::uint64_t read = records_read_;
  clear();
  records_read_ = read;
  return false;
}

// Follows the chain from each start until it meets a record already known, the end of the file or
// a record with count 0. Positions only grow along a chain, so it cannot loop.
bool RecordForest::explore(FileSource& source, const std::vector<std::int64_t>& starts) {
  const auto offset_of = [this](std::int32_t record) {
    return nodes_[static_cast<std::size_t>(record)].position;
  };
  PositionTable<decltype(offset_of)> known(offset_of);
  std::vector<std::int32_t> fresh;  // the records one start's walk reads first
  for (const std::int64_t start : starts) {
    fresh.clear();
    std::int32_t joins = -1;  // the record already read that the fresh ones lead to
    for (std::int64_t position = start;;) {
      joins = known.find(position);
      if (joins >= 0) break;
      const std::uint8_t* header = source.view(position, kRecordHeaderSize);
      // With no error this is the end of the file: the last record read becomes a root, and a
      // start without a whole header gets node -1 below.
      if (header == nullptr) {
        if (source.error() != 0) return false;
        break;
      }
      ++records_read_;
      if (nodes_.size() >= kMaxNodes) return false;
      const auto index = static_cast<std::int32_t>(nodes_.size());
      const int count = get_le16(header + kSectorCountOffset);
      const int length = get_le16(header + kDataLengthOffset);
      nodes_.push_back({position, id_of(header), static_cast<std::uint16_t>(count),
                        static_cast<std::uint16_t>(length), -1, 0});
      // Only after the push_back, since the table looks up the record's offset in nodes_.
      known.insert(index);
      fresh.push_back(index);
      if (count == 0) break;  // no walk goes on past this record
      position += kRecordHeaderSize + length;
    }
    // Last record first, as each depth builds on the parent's. If records 7, 8, 9 lead to record 3
    // at depth 5, then 9 gets depth 6, 8 gets 7 and 7 gets 8.
    for (std::size_t i = fresh.size(); i-- > 0;) {
      Node& node = nodes_[static_cast<std::size_t>(fresh[i])];
      node.parent = i + 1 < fresh.size() ? fresh[i + 1] : joins;
      node.depth = node.parent >= 0 ? nodes_[static_cast<std::size_t>(node.parent)].depth + 1 : 1;
    }
  }
  starts_.reserve(starts.size());
  for (const std::int64_t start : starts) starts_.emplace_back(start, known.find(start));
  return true;
}

std::vector<std::int32_t> RecordForest::heavy_children() const {
  const std::size_t n = nodes_.size();
  // Subtree sizes, deepest records first: a record's depth is its parent's plus one.
  std::int32_t deepest = 0;
  for (const Node& node : nodes_) deepest = std::max(deepest, node.depth);
  std::vector<std::int32_t> by_depth(n);
  {
    std::vector<std::int32_t> at_depth(static_cast<std::size_t>(deepest) + 2, 0);
    for (const Node& node : nodes_) ++at_depth[static_cast<std::size_t>(node.depth)];
    // Counts become range ends, which the next loop fills backwards. Depths 1, 2, 2 give ends 1
    // and 3: the root goes to place 0, the others to 2 and 1.
    for (std::size_t d = 1; d < at_depth.size(); ++d) at_depth[d] += at_depth[d - 1];
    for (std::size_t i = n; i-- > 0;) {
      std::int32_t& slot = at_depth[static_cast<std::size_t>(nodes_[i].depth)];
      by_depth[static_cast<std::size_t>(--slot)] = static_cast<std::int32_t>(i);
    }
  }
  std::vector<std::int32_t> size(n, 1);
  // A record's children all lie deeper, so its size is complete before it is added to its
  // parent's.
  for (std::size_t k = n; k-- > 0;) {
    const auto i = static_cast<std::size_t>(by_depth[k]);
    const std::int32_t parent = nodes_[i].parent;
    if (parent >= 0) size[static_cast<std::size_t>(parent)] += size[i];
  }
  // Swapping with an empty vector gives the memory back before the next one is allocated.
  std::vector<std::int32_t>().swap(by_depth);
  std::vector<std::int32_t> heavy(n, -1);  // the child with the largest subtree
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t parent = nodes_[i].parent;
    if (parent < 0) continue;
    std::int32_t& child = heavy[static_cast<std::size_t>(parent)];
    if (child < 0 || size[i] > size[static_cast<std::size_t>(child)]) {
      child = static_cast<std::int32_t>(i);
    }
  }
  return heavy;
}

bool RecordForest::index() {
  const std::size_t n = nodes_.size();
  const std::vector<std::int32_t> heavy = heavy_children();
  path_of_.assign(n, -1);
  path_nodes_.reserve(n);
  ids_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t parent = nodes_[i].parent;
    if (parent >= 0 && heavy[static_cast<std::size_t>(parent)] == static_cast<std::int32_t>(i)) {
      continue;  // not the head of its path
    }
    Path path{static_cast<std::int32_t>(i),
              static_cast<std::int32_t>(path_nodes_.size()),
              static_cast<std::int32_t>(ids_.size()),
              0,
              static_cast<std::int32_t>(stops_.size()),
              0};
    // Each step down adds one to the depth, so a path's records lie in path_nodes_ in depth order
    // without gaps; nearest_up computes places from that.
    for (std::int32_t at = path.head; at >= 0; at = heavy[static_cast<std::size_t>(at)]) {
      const Node& node = nodes_[static_cast<std::size_t>(at)];
      path_of_[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(paths_.size());
      path_nodes_.push_back(at);
      ids_.emplace_back(node.id, node.depth);
      // A record at depth 10 with count 5 gets key 14: a walk from depth 14 meets depths 14 to 10,
      // five records, and ends there.
      if (node.count != 0) stops_.emplace_back(node.depth + node.count - 1, node.depth);
    }
    path.ids_end = static_cast<std::int32_t>(ids_.size());
    path.stops_end = static_cast<std::int32_t>(stops_.size());
    // This path's keys are still the tail of the vector, so sorting to the end leaves earlier
    // paths alone.
    std::sort(ids_.begin() + path.ids_begin, ids_.end());
    std::sort(stops_.begin() + path.stops_begin, stops_.end());
    paths_.push_back(path);
  }
  return true;
}

template <typename Key>
int RecordForest::nearest_up(int node, Key key, int lowest, const Keys<Key>& keys,
                             bool stops) const {
  while (node >= 0) {
    // Records of this path deeper than `node` are not on the way up, so the search stops at its
    // depth.
    const int bound = nodes_[static_cast<std::size_t>(node)].depth;
    if (bound < lowest) return -1;
    const Path& path = paths_[static_cast<std::size_t>(path_of_[static_cast<std::size_t>(node)])];
    const auto first = keys.begin() + (stops ? path.stops_begin : path.ids_begin);
    const auto last = keys.begin() + (stops ? path.stops_end : path.ids_end);
    // The last entry not after (key, bound): the deepest record with the key up to here.
    const auto after = std::upper_bound(first, last, std::make_pair(key, bound));
    if (after != first && std::prev(after)->first == key) {
      const int depth = std::prev(after)->second;
      // Any other match lies nearer the root still, so there is no use in going on.
      if (depth < lowest) return -1;
      const int head_depth = nodes_[static_cast<std::size_t>(path.head)].depth;
      // With the head at depth 4 and `first` 20, depth 9 is at place 25.
      return path_nodes_[static_cast<std::size_t>(path.first + depth - head_depth)];
    }
    // Crosses to the path above, entering it at the head's parent.
    node = nodes_[static_cast<std::size_t>(path.head)].parent;
  }
  return -1;
}

int RecordForest::root_of(int node) const {
  for (;;) {
    const int head =
        paths_[static_cast<std::size_t>(path_of_[static_cast<std::size_t>(node)])].head;
    const int parent = nodes_[static_cast<std::size_t>(head)].parent;
    if (parent < 0) return head;
    node = parent;
  }
}

RecordForest::Walk RecordForest::walk_from(std::int64_t start) const {
  // Paired with the smallest node number, the start sorts before its own entry, even one with node
  // -1.
  const auto at = std::lower_bound(starts_.begin(), starts_.end(),
                                   std::make_pair(start, std::numeric_limits<std::int32_t>::min()));
  if (at == starts_.end() || at->first != start || at->second < 0) return {};
  Walk walk;
  walk.node = at->second;
  const int depth = nodes_[static_cast<std::size_t>(walk.node)].depth;
  // The start itself counts as one record, hence the minus 1; the root's depth of 1 is the floor.
  walk.lowest = std::max(1, depth - (kMaxWalkRecords - 1));
  if (nodes_[static_cast<std::size_t>(root_of(walk.node))].count == 0) {
    // A start that is itself such a root has depth 1, below this limit, so find gives nothing.
    walk.lowest = std::max(walk.lowest, 2);  // the walk ends before that root
  }
  // Of several stops that match the start's depth, the nearest ends the walk first. It lies at or
  // above `lowest` in depth, so it can only shorten the walk.
  const int stop = nearest_up(walk.node, depth, walk.lowest, stops_, true);
  if (stop >= 0) walk.lowest = nodes_[static_cast<std::size_t>(stop)].depth;
  return walk;
}

RecordForest::Found RecordForest::find(const Walk& walk, std::uint32_t id) const {
  if (walk.node < 0) return {};
  // The nearest match is the first the walk meets, so of records with the same ID the earlier one
  // in the file wins.
  const int record = nearest_up(walk.node, id, walk.lowest, ids_, false);
  if (record < 0) return {};
  const Node& node = nodes_[static_cast<std::size_t>(record)];
  return {node.position, node.length};
}

}  // namespace d88
