// The read-back: once every accepted file is written into the held bytes, each disk is
// modelled again from them and every used slot read as extraction would: each file
// written must read back as written, every other as before, and each catalogue must
// differ only in the entries written (the sizes of files written where they lie, the
// whole entries of those placed). What does not is blamed on the writes that land on it.

#include <algorithm>
#include <cstring>
#include <tuple>

#include "disk/catalogue.h"
#include "insert/planner.h"

namespace talvenrode {
namespace {

bool overlap(const Span& a, const Span& b) { return a.offset < b.end() && b.offset < a.end(); }

template <typename PieceList>
std::vector<Span> spans_of(const PieceList& pieces) {
  std::vector<Span> spans;
  for (const Piece& piece : pieces) spans.push_back({piece.file_offset, piece.length});
  return spans;
}

/// The track of `disk` whose data holds the byte at file offset `offset`, or -1: a scan of
/// every sector, made only for a refusal.
int track_holding(const GameDisk& disk, std::int64_t offset) {
  for (int t = 0; t < kTrackCount; ++t) {
    for (int r = kFirstDataSector; r <= kLastDataSector; ++r) {
      const DataSector& sector = disk.sector(t, r);
      if (sector.found() && sector.data_offset() <= offset &&
          offset - sector.data_offset() < sector.readable()) {
        return t;
      }
    }
  }
  return -1;
}

bool same_spans(const Pieces& pieces, const std::vector<Span>& spans) {
  return pieces.size() == spans.size() &&
         std::equal(pieces.begin(), pieces.end(), spans.begin(), [](const Piece& p, const Span& s) {
           return p.file_offset == s.offset && p.length == s.length;
         });
}

}  // namespace

void ReadBack::read_back(std::size_t first, std::size_t last) {
  if (writes_.size() > first_write_) {
    // The walks were of the bytes before the writes.
    planning_.d88.forget_walks();
    bool read = true;
    for (std::size_t image = first; image < last && read; ++image) {
      read = planning_.images[image].skipped || read_back_image(image);
    }
    if (read) blame();
  }
  first_write_ = writes_.size();
  victims_.clear();
}

bool ReadBack::read_back_image(std::size_t index) {
  const PlannedImage& image = planning_.images[index];
  InsertPlan& plan = planning_.plan;
  ImageInfo expected;
  expected.index = image.index();
  expected.name = image.name;
  expected.check = DiskCheck::kGameDisk;
  expected.catalogue = image.before.catalogue();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const int write = image.writes[static_cast<std::size_t>(slot)];
    if (write < 0) continue;
    const FileChange& change = plan.changes[static_cast<std::size_t>(write)];
    std::uint8_t* bytes = expected.catalogue.data() + entry_offset(slot);
    CatalogueEntry entry = decode_entry(bytes);
    if (change.placement != Placement::kInPlace) {
      entry.start_track = change.track;
      entry.start_offset = change.offset;
    }
    entry.size = change.new_size;
    const auto encoded = encode_entry(entry);
    std::copy(encoded.begin(), encoded.end(), bytes);
  }
  ImageInfo found;
  plan.input_error = read_image(planning_.d88, image.index(), found);
  if (plan.input_error != 0) return false;
  if (!found.is_game_disk() ||
      std::memcmp(found.catalogue.data(), expected.catalogue.data(), kTrackDataSize) != 0) {
    Refusal refusal;
    refusal.kind = RefusalKind::kChangesCatalogue;
    refusal.image = image.index();
    victims_.push_back({refusal, spans_of(image.before.catalogue_pieces()), -1, false});
  }

  // The files as the catalogue should now list them, whatever the disk's own says.
  GameDisk after;
  plan.input_error = after.build(planning_.d88, expected, planning_.bounds);
  if (plan.input_error != 0) return false;
  // Every slot used before or written now, the files added among them.
  for (int number = 0; number < kSlotCount; ++number) {
    const SlotModel* was = image.before.slot(number);
    const int write = image.writes[static_cast<std::size_t>(number)];
    if (was == nullptr && write < 0) continue;
    const SlotModel* now = after.slot(number);
    // Named only when it reads wrong: most slots read right, and a name costs.
    const auto refusal = [&](RefusalKind kind) {
      Refusal made;
      made.path = planning_.path_of(index, number);
      made.image = image.index();
      made.kind = kind;
      return made;
    };
    if (write >= 0) {
      if (now != nullptr && reads_as_written(after, *now, static_cast<std::size_t>(write))) {
        continue;
      }
      victims_.push_back({refusal(RefusalKind::kReadsBackWrong),
                          writes_.pieces_of(static_cast<std::size_t>(write)), write, true});
    } else if (now == nullptr || !reads_as_before(image, after, *was, *now)) {
      victims_.push_back({refusal(RefusalKind::kChangesFile),
                          spans_of(image.before.pieces_of(was->begin(), was->end())), -1, true});
    }
  }
  return true;
}

bool ReadBack::reads_as_written(const GameDisk& after, const SlotModel& now, std::size_t write) {
  if (now.read.state() != FileState::kIntact) return false;
  const auto size = static_cast<std::size_t>(now.entry.size);
  new_bytes_.resize(size);
  writes_.written_bytes(write, new_bytes_.data());
  old_bytes_.resize(size);
  after.read_file(planning_.d88, now, old_bytes_.data());
  return std::memcmp(old_bytes_.data(), new_bytes_.data(), size) == 0;
}

bool ReadBack::reads_as_before(const PlannedImage& image, const GameDisk& after,
                               const SlotModel& was, const SlotModel& now) {
  if (now.read.written != was.read.written || now.read.readable != was.read.readable) return false;
  if (!was.read.written) return true;
  // Read from where it lay, which no write touched: so it reads as it did.
  const Pieces before = image.before.pieces(was);
  const bool untouched = std::none_of(before.begin(), before.end(), [this](const Piece& p) {
    return writes_.covers_originals({p.file_offset, p.length});
  });
  if (untouched && same_spans(after.pieces(now), spans_of(before))) return true;
  const auto size = static_cast<std::size_t>(was.entry.size);
  old_bytes_.resize(size);
  writes_.read_original(image, was, old_bytes_.data());
  new_bytes_.resize(size);
  after.read_file(planning_.d88, now, new_bytes_.data());
  return std::memcmp(old_bytes_.data(), new_bytes_.data(), size) == 0;
}

/// Refuses each write that lands on what reads back wrong as overwriting it, once, naming
/// the first few of its victims; a victim that no write lands on is refused itself. Linear
/// in the writes that land on each victim: victims are taken one at a time, and what a
/// write lands on is kept as merged spans.
void ReadBack::blame() {
  if (victims_.empty()) return;
  const std::vector<Landing> footprints = writes_.footprints();

  struct Blame {
    std::vector<std::string> named;
    int files = 0;
    bool catalogue = false;
    int catalogue_image = -1;       // the first catalogue it lands on
    std::int64_t catalogue_at = 0;  // where, in the file
    std::vector<Span> hits;
    std::size_t merged = 0;  // the size of `hits` when last merged
  };
  // Of the writes since the last read-back, the only ones that land on its victims.
  const std::size_t first = first_write_;
  std::vector<Blame> blames(writes_.size() - first);
  std::vector<std::size_t> last_victim(writes_.size() - first, victims_.size());
  std::vector<Refusal> refusals;
  for (std::size_t v = 0; v < victims_.size(); ++v) {
    const Victim& victim = victims_[v];
    bool blamed = false;
    for (const Span& hit : victim.pieces) {
      // No footprint is longer than a sector.
      auto it = std::lower_bound(
          footprints.begin(), footprints.end(), hit.offset - kSectorSize,
          [](const Landing& landing, std::int64_t offset) { return landing.offset < offset; });
      for (; it != footprints.end() && it->offset < hit.end(); ++it) {
        if (static_cast<int>(it->write) == victim.except ||
            (it->entry_field && !victim.entry_fields) || !overlap(it->span(), hit)) {
          continue;
        }
        blamed = true;
        Blame& blame = blames[it->write - first];
        const std::int64_t from = std::max(it->offset, hit.offset);
        const std::int64_t to = std::min(it->span().end(), hit.end());
        blame.hits.push_back({from, static_cast<int>(to - from)});
        if (blame.hits.size() > 2 * blame.merged + 16) {
          covered(blame.hits);
          blame.merged = blame.hits.size();
        }
        if (last_victim[it->write - first] == v) continue;
        last_victim[it->write - first] = v;
        if (victim.otherwise.kind == RefusalKind::kChangesCatalogue) {
          if (!blame.catalogue) {
            blame.catalogue_image = victim.otherwise.image;
            blame.catalogue_at = from;
          }
          blame.catalogue = true;
          continue;
        }
        if (blame.named.size() < kOthersNamed) blame.named.push_back(victim.otherwise.path);
        ++blame.files;
      }
    }
    if (!blamed) refusals.push_back(victim.otherwise);
  }
  for (std::size_t w = first; w < writes_.size(); ++w) {
    Blame& blame = blames[w - first];
    if (blame.files == 0 && !blame.catalogue) continue;
    const FileChange& change = planning_.plan.changes[w];
    Refusal refusal;
    refusal.path = change.path(planning_.options.layout);
    refusal.image = change.image;
    refusal.size = static_cast<std::uint64_t>(change.new_size);
    Overwrites overwrites;
    overwrites.others = blame.named;
    overwrites.more = blame.files - static_cast<int>(blame.named.size());
    overwrites.catalogue = blame.catalogue;
    if (blame.catalogue) {
      overwrites.catalogue_image = blame.catalogue_image;
      overwrites.catalogue_track =
          track_holding(planning_.images[writes_.image_of(w)].before, blame.catalogue_at);
    }
    overwrites.overlap = covered(blame.hits);
    refusal.kind =
        blame.files > 0 ? RefusalKind::kOverwritesFile : RefusalKind::kOverwritesCatalogue;
    refusal.figures = std::move(overwrites);
    refusals.push_back(refusal);
  }
  std::stable_sort(refusals.begin(), refusals.end(), [](const Refusal& a, const Refusal& b) {
    return std::tie(a.image, a.path) < std::tie(b.image, b.path);
  });
  // Said after every refusal of the plan, as the read-backs of other disks come later.
  for (const Refusal& refusal : refusals) planning_.refuse(refusal, blamed_);
}

}  // namespace talvenrode
