// Fuzz target: the reader's operations with argument values taken from the input, on a D88
// file that is the rest of the input (fuzz/reader_script.h gives the layout). Every buffer
// handed to the reader is exactly as long as the call allows, so the sanitizers see any
// byte written past it; the checks hold the reader to the answers its header documents,
// and every sector read to what a plain walk over the file's bytes finds.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_file.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/reader_script.h"
#include "fuzz/scratch.h"
#include "platform/open_file.h"

namespace {

using fuzz::ReaderOp;
using fuzz::require;

constexpr std::uint8_t kUntouched = 0xEE;

/// The D88 file the calls run on, as bytes; `open` is false while the reader has it closed.
struct FileBytes {
  const std::uint8_t* data;
  std::int64_t size;
  bool open = true;

  bool holds(std::int64_t offset, std::int64_t count) const {
    return offset >= 0 && count <= size && offset <= size - count;
  }
  std::int64_t le16(std::int64_t offset) const { return data[offset] | data[offset + 1] << 8; }
  std::int64_t le32(std::int64_t offset) const {
    const std::uint32_t value = static_cast<std::uint32_t>(le16(offset)) |
                                static_cast<std::uint32_t>(le16(offset + 2)) << 16;
    return static_cast<std::int32_t>(value);
  }
};

/// The bytes a sector read must copy, found by the walk d88/d88_file.h describes, done
/// the plain way over the file's bytes: a walk from scratch for every read.
std::vector<std::uint8_t> reference_read(const FileBytes& file, const d88::D88File& d88,
                                         const std::vector<int>& a) {
  const int track = a[0], max_len = a[5];
  const std::int64_t base = d88.image_base();
  if (!file.open || base < 0 || track < 0 || track >= d88::kTrackCount || max_len < 0) return {};
  if (((a[1] | a[2] | a[3] | a[4]) & ~0xFF) != 0) return {};
  const std::int64_t entry = file.le32(base + 0x20 + 4 * track);
  if (entry == 0 || entry > file.le32(base + 0x1C) || base + entry < 0) return {};
  std::int64_t position = base + entry;
  for (int i = 0; i < d88::kMaxWalkRecords && file.holds(position, 16); ++i) {
    const std::uint8_t* record = file.data + position;
    const std::int64_t count = file.le16(position + 4);
    const std::int64_t length = file.le16(position + 0x0E);
    if (count == 0) return {};
    position += 16;
    if (record[0] == a[1] && record[1] == a[2] && record[2] == a[3] && record[3] == a[4]) {
      const std::int64_t there = std::min({length, std::int64_t{max_len}, file.size - position});
      return std::vector<std::uint8_t>(file.data + position, file.data + position + there);
    }
    position += length;
    if (i == count - 1) return {};
  }
  return {};
}

/// Takes calls off the script part of the input.
class ScriptCursor {
 public:
  ScriptCursor(const std::uint8_t* script, std::size_t size) : script_(script), size_(size) {}

  bool next_op(ReaderOp& op) {
    if (at_ >= size_) return false;
    op = static_cast<ReaderOp>(script_[at_++] % static_cast<int>(ReaderOp::kOpCount));
    return true;
  }

  bool next_argument(int& value, bool is_length) {
    if (size_ - at_ < 2) return false;
    const int bits = script_[at_] | (script_[at_ + 1] << 8);
    at_ += 2;
    value = bits < 0x8000 ? bits : bits - 0x10000;
    if (!is_length && value == INT16_MIN) value = INT_MIN;
    if (!is_length && value == INT16_MAX) value = INT_MAX;
    return true;
  }

 private:
  const std::uint8_t* script_;
  std::size_t size_;
  std::size_t at_ = 0;
};

/// Fails unless `ok`, naming the call and its answer.
void require_call(bool ok, const char* what, const char* name, const std::vector<int>& args,
                  int result) {
  if (ok) return;
  std::string call = std::string(name) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + std::to_string(args[i]);
  require(false, what, call + ") = " + std::to_string(result));
}

void check_state(const d88::D88File& d88) {
  require(d88.image_count() >= 0 && d88.image_count() <= d88::kMaxImages,
          "an image count out of range", std::to_string(d88.image_count()));
  require(std::strlen(d88.image_name()) <= d88::kNameLength, "a name longer than 16 bytes");
  require(d88.media_type() >= -1 && d88.media_type() <= 255, "a media type out of range");
  for (int i = 0; i < d88.image_count(); ++i) {
    require(d88.image_offset(i) >= 0, "an image indexed before the file", std::to_string(i));
  }
}

void select_image(d88::D88File& d88, int index, bool file_open) {
  const bool selected = d88.select_image(index);
  require(!selected || (index >= 0 && index < d88.image_count()),
          "an image selected that is not indexed", std::to_string(index));
  if (selected) {
    require(d88.image_base() == d88.image_offset(index), "the selected image is elsewhere");
  } else if (file_open) {
    require(d88.image_name()[0] == '\0' && d88.media_type() == -1,
            "a failed selection left an image current", std::to_string(index));
  }
}

void read_sector(d88::D88File& d88, const std::vector<int>& a, const FileBytes& file) {
  const int max_len = a[5];
  std::vector<std::uint8_t> dest(static_cast<std::size_t>(std::max(max_len, 0)), kUntouched);
  const int got = d88.read_sector(a[0], a[1], a[2], a[3], a[4], dest.data(), max_len);
  require_call(got >= 0 && got <= std::max(max_len, 0), "read_sector answered out of range",
               "read_sector", a, got);
  const bool untouched = std::all_of(dest.begin() + std::max(got, 0), dest.end(),
                                     [](std::uint8_t byte) { return byte == kUntouched; });
  require_call(untouched, "read_sector wrote past what it reported", "read_sector", a, got);
  const std::vector<std::uint8_t> expected = reference_read(file, d88, a);
  dest.resize(static_cast<std::size_t>(got));
  require_call(dest == expected, "read_sector differs from a plain walk over the file",
               "read_sector", a, got);
}

void read_sectors(d88::D88File& d88, const std::vector<int>& a) {
  const int total = a[5];
  std::vector<std::uint8_t> dest(static_cast<std::size_t>(std::max(total, 0)), kUntouched);
  const int got = d88.read_sectors(a[0], a[1], a[2], a[3], a[4], dest.data(), total);
  require_call(got >= 0 && got <= std::max(total, 0), "read_sectors answered out of range",
               "read_sectors", a, got);
  // Only whole chunks count, and only the last chunk of a run may be short of 128 << n.
  require_call(got == 0 || got == total || got % (128 << a[4]) == 0,
               "read_sectors counted part of a chunk", "read_sectors", a, got);
}

/// Makes the open call `op` and tells whether a file is open after it.
bool open(d88::D88File& d88, ReaderOp op) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  if (op == ReaderOp::kOpen) {
    require(talvenrode::open_d88_file(d88, scratch.input_path().c_str()),
            "the input file did not open");
    return true;
  }
  const std::string missing = (scratch.root() / "missing" / "image.d88").string();
  const bool opened =
      talvenrode::open_d88_file(d88, op == ReaderOp::kClose ? nullptr : missing.c_str());
  require(opened == (op == ReaderOp::kClose), "open answered wrongly", missing);
  require(d88.image_count() == 0 && !d88.select_image(0), "a closed file still has images");
  return false;
}

/// Makes one call; `file.open` follows the open calls, as selection and reads depend on it.
void run_call(d88::D88File& d88, ReaderOp op, const std::vector<int>& args, FileBytes& file) {
  switch (op) {
    case ReaderOp::kSelectImage:
      select_image(d88, args[0], file.open);
      break;
    case ReaderOp::kSetSectorRange:
      d88.set_sector_range(args[0], args[1]);
      break;
    case ReaderOp::kReadSector:
      read_sector(d88, args, file);
      break;
    case ReaderOp::kReadSectors:
      read_sectors(d88, args);
      break;
    case ReaderOp::kShareWalks:
      d88.share_walks_after(static_cast<std::uint64_t>(std::max(args[0], 0)));
      break;
    default:
      file.open = open(d88, op);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t script_size = std::min<std::size_t>(data[0], size - 1);
  fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write_input(data + 1 + script_size, size - 1 - script_size);

  d88::D88File d88;
  require(talvenrode::open_d88_file(d88, scratch.input_path().c_str()),
          "the input file did not open");
  const std::uint8_t* file_data = data + 1 + script_size;
  FileBytes file{file_data, static_cast<std::int64_t>(size - 1 - script_size)};
  ScriptCursor script(data + 1, script_size);
  for (ReaderOp op; script.next_op(op);) {
    std::vector<int> args(static_cast<std::size_t>(fuzz::argument_count(op)));
    const bool is_read = op == ReaderOp::kReadSector || op == ReaderOp::kReadSectors;
    bool complete = true;
    for (std::size_t i = 0; i < args.size() && complete; ++i) {
      complete = script.next_argument(args[i], is_read && i == 5);
    }
    if (!complete) break;
    run_call(d88, op, args, file);
    check_state(d88);
  }
  return 0;
}
