// Making BPS patches: round trips over generated pairs, each patch applied both by the
// library and by a small patcher written here from the format's description alone, as
// another program would apply it; the shape of the patches for one changed byte and a
// moved block; and the suffix array the benchmark's yardstick stands on.

#include "patch/bps_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "patch/bps_decode.h"
#include "patch/bps_reference_encode.h"
#include "patch/suffix_array.h"
#include "testing/bps_builder.h"
#include "testing/image_builder.h"

namespace {

using bpstest::Bytes;

// ---- A plain patcher ---------------------------------------------------------------------

struct PlainAction {
  // Kinds are the low two bits of an action's number: 0 reads the source at the target's own
  // position, 1 takes bytes stored in the patch, 2 copies from the source, 3 copies from the
  // target written so far.
  int kind;
  std::uint64_t length;

  bool operator==(const PlainAction& other) const {
    return kind == other.kind && length == other.length;
  }
};

// After a refusal the other fields keep whatever had been done up to that point, so target is
// complete only when refusal is empty.
struct PlainResult {
  std::string refusal;  // empty when applied
  Bytes target;
  std::string metadata;
  std::vector<PlainAction> actions;
  std::uint64_t bytes_as_they_are = 0;  // of target reads
  std::size_t actions_size = 0;         // bytes of the patch between metadata and trailer
};

/// Applies `patch` to `source` as the format's description says, checking everything,
/// and records what it did. Shares nothing with the library.
PlainResult plain_apply(const Bytes& patch, const Bytes& source) {
  PlainResult r;
  const auto refuse = [&r](const char* why) {
    r.refusal = why;
    return r;
  };
  // The shortest patch has 4 bytes of signature, 3 one-byte header numbers and 12 bytes of
  // checksums, 19 in all. Testing the size first keeps the subtractions below from wrapping.
  if (patch.size() < 19 || patch[0] != 'B' || patch[1] != 'P' || patch[2] != 'S' ||
      patch[3] != '1') {
    return refuse("not a BPS patch");
  }
  const auto le32 = [&patch](std::size_t at) {
    // The top byte is widened to unsigned before its shift, as 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<std::uint32_t>(patch[at] | patch[at + 1] << 8 | patch[at + 2] << 16 |
                                      static_cast<std::uint32_t>(patch[at + 3]) << 24);
  };
  if (bpstest::crc32_of(Bytes(patch.begin(), patch.end() - 4)) != le32(patch.size() - 4)) {
    return refuse("patch CRC-32");
  }
  // The trailer holds three checksums: source at end, target at end + 4, patch at end + 8. Numbers
  // and actions have to stop before end.
  const std::size_t end = patch.size() - 12;
  std::size_t at = 4;
  // read: value = 0, shift = 1; loop { x = get(); value += (x & 0x7F) * shift;
  //                                    if x & 0x80 stop; shift <<= 7; value += shift }
  const auto number = [&](std::uint64_t& value) {
    value = 0;
    std::uint64_t shift = 1;
    // Running into the trailer ends the loop and fails the number. With at most nine groups of
    // seven bits an accepted value cannot overflow, and a copy distance fits a signed 64-bit
    // integer.
    for (int i = 0; i < 9 && at < end; ++i) {  // 63 bits are plenty here
      const std::uint8_t x = patch[at++];
      value += (x & 0x7F) * shift;
      if (x & 0x80) return true;
      shift <<= 7;
      // Adding shift for each continued byte leaves no value with two encodings. One byte covers 0
      // to 127, so two bytes start at 128: 00 80 gives 0, then 128 added here, then 0 * 128.
      value += shift;
    }
    return false;
  };
  std::uint64_t source_size, target_size, metadata_size;
  if (!number(source_size) || !number(target_size) || !number(metadata_size)) {
    return refuse("header");
  }
  if (source_size != source.size()) return refuse("source size");
  if (bpstest::crc32_of(source) != le32(end)) return refuse("source CRC-32");
  // at never passes end, so the subtraction cannot wrap, while adding a huge metadata_size to at
  // could.
  if (metadata_size > end - at) return refuse("metadata");
  r.metadata.assign(patch.begin() + static_cast<std::ptrdiff_t>(at),
                    patch.begin() + static_cast<std::ptrdiff_t>(at + metadata_size));
  at += metadata_size;
  r.actions_size = end - at;

  std::int64_t source_cursor = 0;
  std::int64_t target_cursor = 0;
  while (at < end) {
    std::uint64_t d;
    if (!number(d)) return refuse("action");
    const int kind = static_cast<int>(d & 3);
    const std::uint64_t length = (d >> 2) + 1;
    // The target never outgrows target_size, so this subtraction cannot wrap either. As an
    // example, d = 9 is kind 1 with length (9 >> 2) + 1 = 3.
    if (length > target_size - r.target.size()) return refuse("past the target size");
    r.actions.push_back({kind, length});
    if (kind == 0) {  // source read
      // A source read carries no offset: it starts where the target now ends, so it is impossible
      // once the target is as long as the source.
      if (r.target.size() + length > source.size()) return refuse("source read");
      r.target.insert(r.target.end(), source.begin() + static_cast<std::ptrdiff_t>(r.target.size()),
                      source.begin() + static_cast<std::ptrdiff_t>(r.target.size() + length));
    } else if (kind == 1) {  // target read
      if (length > end - at) return refuse("target read");
      r.target.insert(r.target.end(), patch.begin() + static_cast<std::ptrdiff_t>(at),
                      patch.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
      r.bytes_as_they_are += length;
    } else {  // source copy, target copy
      std::uint64_t o;
      if (!number(o)) return refuse("copy offset");
      // Each kind of copy has its own cursor, held by reference so that it stays just past the
      // last byte copied. Offsets are relative to it, with the sign in the lowest bit: o = 5 moves
      // back by 2.
      std::int64_t& cursor = kind == 2 ? source_cursor : target_cursor;
      const auto distance = static_cast<std::int64_t>(o >> 1);
      cursor += (o & 1) ? -distance : distance;
      if (cursor < 0) return refuse("copy before the start");
      // Going byte by byte lets a target copy read bytes it has just written. With a target of one
      // byte and the cursor at 0, a length of 4 repeats that byte four times.
      for (std::uint64_t i = 0; i < length; ++i, ++cursor) {
        const auto from = static_cast<std::size_t>(cursor);
        if (kind == 2 && from >= source.size()) return refuse("source copy");
        if (kind == 3 && from >= r.target.size()) return refuse("target copy");
        r.target.push_back(kind == 2 ? source[from] : r.target[from]);
      }
    }
  }
  // Too long a target was refused action by action, so this catches patches whose actions run out
  // early.
  if (r.target.size() != target_size) return refuse("target size");
  if (bpstest::crc32_of(r.target) != le32(end + 4)) return refuse("target CRC-32");
  return r;
}

// ---- Pairs ---------------------------------------------------------------------------------

struct Pair {
  std::string name;
  Bytes source;
  Bytes target;
};

// Values run from 0 to alphabet - 1; a small alphabet makes short chance matches frequent.
Bytes random_bytes(std::mt19937& random, std::size_t count, int alphabet = 256) {
  Bytes bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % alphabet);
  return bytes;
}

/// Text of words, with the repeats real text has.
Bytes words(std::mt19937& random, std::size_t count) {
  static const char* const kWords[] = {"the ",   "castle ", "of ",    "winter ", "gate ",
                                       "opens ", "when ",   "night ", "falls ",  "and ",
                                       "a ",     "knight ", "rides ", "north. ", "\n"};
  std::string text;
  while (text.size() < count) text += kWords[random() % (sizeof kWords / sizeof *kWords)];
  // The last word may overshoot, so the text is cut to exactly count bytes.
  text.resize(count);
  return Bytes(text.begin(), text.end());
}

// kAny has to stay last: edited() picks one of the four before it by casting random() % 4.
enum class Edit { kSubstitute, kInsert, kDelete, kMove, kAny };

/// `source` with `count` edits of `kind` made at random places.
Bytes edited(std::mt19937& random, Bytes bytes, Edit kind, int count) {
  for (int e = 0; e < count; ++e) {
    const Edit edit = kind == Edit::kAny ? static_cast<Edit>(random() % 4) : kind;
    // Deletions can use up all the bytes. Putting one back counts as an edit and keeps the modulo
    // below from dividing by zero.
    if (bytes.empty()) {
      bytes.push_back(1);
      continue;
    }
    const std::size_t at = random() % bytes.size();
    // at is below the size, so the clipped length is at least 1 and a deletion stays inside the
    // bytes.
    const std::size_t length = std::min<std::size_t>(1 + random() % 100, bytes.size() - at);
    const auto it = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    if (edit == Edit::kSubstitute) {
      bytes[at] ^= 0x5A;
    } else if (edit == Edit::kInsert) {
      const Bytes inserted = random_bytes(random, length);
      bytes.insert(it, inserted.begin(), inserted.end());
    } else if (edit == Edit::kDelete) {
      bytes.erase(it, it + static_cast<std::ptrdiff_t>(length));
    } else {
      const std::size_t block = std::min<std::size_t>(1 + random() % 4096, bytes.size() - at);
      // The block is copied out before the erase, which would otherwise destroy it. The
      // destination is then drawn from the shortened bytes, so it can also be the place the block
      // came from.
      const Bytes moved(it, it + static_cast<std::ptrdiff_t>(block));
      bytes.erase(it, it + static_cast<std::ptrdiff_t>(block));
      const std::size_t to = bytes.empty() ? 0 : random() % bytes.size();
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(to), moved.begin(), moved.end());
    }
  }
  return bytes;
}

std::vector<Pair> generated_pairs() {
  // The fixed seed gives both encoders the same pairs on every run. Adding or reordering a draw
  // changes the pairs generated after it.
  std::mt19937 random(20240611);
  const Bytes base = d88test::pattern(64 * 1024, 7);
  const Bytes text = words(random, 32 * 1024);
  const Bytes low = random_bytes(random, 32 * 1024, 3);
  std::vector<Pair> pairs = {
      {"substitutions", base, edited(random, base, Edit::kSubstitute, 200)},
      {"insertions", base, edited(random, base, Edit::kInsert, 50)},
      {"deletions", base, edited(random, base, Edit::kDelete, 50)},
      {"moved blocks", base, edited(random, base, Edit::kMove, 10)},
      {"text, edited", text, edited(random, text, Edit::kAny, 40)},
      {"three symbols, edited", low, edited(random, low, Edit::kAny, 40)},
      {"empty source", {}, text},
      {"empty target", base, {}},
      {"both empty", {}, {}},
      {"identical", base, base},
      {"unrelated", random_bytes(random, 5000), random_bytes(random, 7000)},
      {"target repeating itself",
       {},
       [] {
         // With an empty source, the repeats can only be expressed as copies from the target
         // itself.
         Bytes b;
         for (int i = 0; i < 3000; ++i) b.push_back(static_cast<std::uint8_t>("abcabd"[i % 6]));
         return b;
       }()},
      {"runs of one byte", Bytes(5000, 0),
       [] {
         // The source has no 0xE5, so the long run has to grow out of the target, while the zeros
         // on either side can come from the source.
         Bytes b(3000, 0);
         b.insert(b.end(), 4000, 0xE5);
         b.insert(b.end(), 100, 0);
         return b;
       }()},
      {"the source's second half", base, Bytes(base.begin() + 40000, base.end())},
      {"the source twice", base,
       [&base] {
         // The second half lies past the end of the source, out of reach of source reads, and
         // needs copies.
         Bytes b = base;
         b.insert(b.end(), base.begin(), base.end());
         return b;
       }()},
  };
  for (int seed = 0; seed < 8; ++seed) {
    // Odd seeds use all byte values and even ones only four; the edits grow from 1 to 36.
    const Bytes source = random_bytes(random, 1 + random() % 20000, seed % 2 ? 256 : 4);
    pairs.push_back({"mixed edits " + std::to_string(seed), source,
                     edited(random, source, Edit::kAny, 1 + seed * 5)});
  }
  // Shorter than a window, and just longer.
  for (std::size_t s = 0; s <= 5; ++s) {
    // The target starts one byte later than the source, so equal bytes sit at different positions:
    // sizes 5 and 4 make the target bytes 1 to 4 of the source.
    for (std::size_t t = 0; t <= 5; ++t) {
      pairs.push_back({"sizes " + std::to_string(s) + " and " + std::to_string(t),
                       Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(s)),
                       Bytes(base.begin() + 1, base.begin() + 1 + static_cast<std::ptrdiff_t>(t))});
    }
  }
  return pairs;
}

using Encoder = bool (*)(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                         std::string_view, std::vector<std::uint8_t>&);

// Both encoders share this signature, so one function holds them to the same pairs. A failed
// ASSERT returns from here and leaves the remaining pairs untried.
void check_round_trips(Encoder encode) {
  // Metadata that is not empty shows that its length is written properly and that the actions are
  // found after it.
  const std::string metadata = "{\"files\":[]}";
  for (const Pair& pair : generated_pairs()) {
    Bytes patch;
    ASSERT_TRUE(encode(pair.source.data(), pair.source.size(), pair.target.data(),
                       pair.target.size(), metadata, patch));
    SCOPED_TRACE(pair.name + ": " + std::to_string(pair.source.size()) + " to " +
                 std::to_string(pair.target.size()) + " bytes, patch of " +
                 std::to_string(patch.size()));
    const bps::ApplyResult result =
        bps::apply_patch(patch.data(), patch.size(), pair.source.data(), pair.source.size());
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.fault.kind);
    EXPECT_TRUE(result.target == pair.target)
        << d88test::byte_differences(result.target, pair.target);
    EXPECT_EQ(result.info.metadata, metadata);

    // An encoder and a decoder that misread the format in the same way would still agree with each
    // other; this second reading would not.
    const PlainResult plain = plain_apply(patch, pair.source);
    EXPECT_EQ(plain.refusal, "");
    EXPECT_TRUE(plain.target == pair.target)
        << d88test::byte_differences(plain.target, pair.target);
    EXPECT_EQ(plain.metadata, metadata);
  }
}

TEST(BpsEncode, PatchesApplyBackToTheTarget) { check_round_trips(bps::create_patch); }

TEST(BpsReferenceEncode, PatchesApplyBackToTheTarget) {
  check_round_trips(bps::create_reference_patch);
}

// ---- Small patches -------------------------------------------------------------------------

/// The actions of the patch create_patch makes from `source` to `target`.
PlainResult actions_of(const Bytes& source, const Bytes& target) {
  Bytes patch;
  // EXPECT is used because ASSERT returns without a value, which a function returning PlainResult
  // does not allow.
  EXPECT_TRUE(
      bps::create_patch(source.data(), source.size(), target.data(), target.size(), "", patch));
  PlainResult plain = plain_apply(patch, source);
  EXPECT_EQ(plain.refusal, "");
  EXPECT_TRUE(plain.target == target);
  return plain;
}

TEST(BpsEncode, ReadsTheSourceAroundOneChangedByte) {
  const Bytes source = d88test::pattern(4 << 20, 11);
  Bytes target = source;
  target[1500000] ^= 0xFF;
  const PlainResult plain = actions_of(source, target);
  // The lengths add up to the whole target: 1500000 + 1 + 2694303 = 4194304. Only the changed byte
  // is stored in the patch.
  const std::vector<PlainAction> expected = {{0, 1500000}, {1, 1}, {0, source.size() - 1500001}};
  RecordProperty("actions_bytes", std::to_string(plain.actions_size));
  EXPECT_EQ(plain.actions, expected) << plain.actions_size << " bytes of actions";
}

TEST(BpsEncode, CopiesAMovedBlockFromTheSource) {
  const Bytes source = d88test::pattern(4 << 20, 12);
  const std::size_t from = 1 << 20, to = 3 << 20, block = 64 * 1024;
  // The target is the source up to from, then the 2 MiB that followed the block, then the block,
  // then the rest. The total length is unchanged.
  Bytes target(source.begin(), source.begin() + from);
  target.insert(target.end(), source.begin() + from + block, source.begin() + to + block);
  target.insert(target.end(), source.begin() + from, source.begin() + from + block);
  target.insert(target.end(), source.begin() + to + block, source.end());
  ASSERT_EQ(target.size(), source.size());
  const PlainResult plain = actions_of(source, target);
  // The bytes after the block's old place have shifted by 64 KiB, so they need a copy. After the
  // moved block the positions agree again, and a plain source read finishes the target.
  const std::vector<PlainAction> expected = {
      {0, from}, {2, to - from}, {2, block}, {0, source.size() - to - block}};
  RecordProperty("actions_bytes", std::to_string(plain.actions_size));
  EXPECT_EQ(plain.actions, expected) << plain.actions_size << " bytes of actions";
  EXPECT_EQ(plain.bytes_as_they_are, 0u);
}

TEST(BpsEncode, RefusesWhatItCannotCountIn32Bits) {
  if constexpr (sizeof(std::size_t) > 4) {
    // Refused on the sizes alone, before a byte is read.
    const std::uint8_t byte = 0;
    // Filled beforehand so that the check for an empty patch proves a refusal clears the output.
    Bytes patch = {1, 2, 3};
    const auto too_large = static_cast<std::size_t>(bps::kMaxEncodeSize + 1);
    EXPECT_FALSE(bps::create_patch(&byte, too_large, &byte, 1, "", patch));
    EXPECT_TRUE(patch.empty());
    EXPECT_FALSE(bps::create_patch(&byte, 1, &byte, too_large, "", patch));
  }
}

// ---- The yardstick's suffix array ------------------------------------------------------------

TEST(SuffixArray, SortsEverySuffix) {
  std::mt19937 random(5);
  for (int round = 0; round < 500; ++round) {
    const int n = 1 + static_cast<int>(random() % 200);
    const int alphabet = 2 + round % 5;
    std::vector<std::int32_t> text(static_cast<std::size_t>(n));
    for (int i = 0; i + 1 < n; ++i)
      text[i] = 1 + static_cast<std::int32_t>(random() % (alphabet - 1));
    // The text ends in a 0 that occurs nowhere else, since the other symbols start at 1. With an
    // alphabet of 2 that gives texts such as 1 1 1 0, whose suffixes sort as 3, 2, 1, 0.
    text.back() = 0;
    std::vector<std::int32_t> sa(text.size());
    bps::suffix_array(text.data(), sa.data(), n, alphabet);
    std::vector<std::int32_t> expected(text.size());
    for (int i = 0; i < n; ++i) expected[i] = i;
    // Comparing suffixes directly is slow but plainly correct for 200 symbols. No two suffixes
    // have the same length, so there are no ties and only one right order.
    std::sort(expected.begin(), expected.end(), [&text](std::int32_t a, std::int32_t b) {
      return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b,
                                          text.end());
    });
    ASSERT_EQ(sa, expected) << "round " << round << ", " << n << " symbols of " << alphabet;
  }
}

}  // namespace
