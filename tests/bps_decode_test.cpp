// Reading and applying BPS patches: the numbers, each action on patches built by hand
// from the format's description, what a source that is not the patch's gives, and a
// table of damaged and hostile patches, each with the fault and the figures it must give.

#include "patch/bps_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "patch/bps_format.h"
#include "patch/bps_number.h"
#include "testing/bps_builder.h"
#include "testing/image_builder.h"
#include "tests/largest_allocation.h"

namespace {

using bps::FaultKind;
using bpstest::Bytes;
using bpstest::PatchBuilder;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// The furthest a copy can move its cursor: the lowest bit of the offset number is the sign and the
// other 63 are the distance. A move of -kMaxMove is therefore written as 2 * (2^63 - 1) + 1 = 2^64
// - 1, the same number as kMax, and takes ten bytes.
constexpr std::int64_t kMaxMove = std::numeric_limits<std::int64_t>::max();

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The switch has no default, so a compiler that checks switches over enums can point out a kind
// without a name. The "?" after it serves values that match no enumerator.
const char* kind_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return "none";
    case FaultKind::kBadMagic:
      return "bad magic";
    case FaultKind::kTooShort:
      return "too short";
    case FaultKind::kPatchChecksum:
      return "patch checksum";
    case FaultKind::kNumberPastEnd:
      return "number past end";
    case FaultKind::kNumberOverflow:
      return "number overflow";
    case FaultKind::kMetadataPastEnd:
      return "metadata past end";
    case FaultKind::kTargetTooLarge:
      return "target too large";
    case FaultKind::kSourceSize:
      return "source size";
    case FaultKind::kSourceChecksum:
      return "source checksum";
    case FaultKind::kSourceReadPastEnd:
      return "source read past end";
    case FaultKind::kTargetReadPastEnd:
      return "target read past end";
    case FaultKind::kCopyBeforeStart:
      return "copy before start";
    case FaultKind::kSourceCopyPastEnd:
      return "source copy past end";
    case FaultKind::kTargetCopyUnwritten:
      return "target copy unwritten";
    case FaultKind::kWritePastTarget:
      return "write past target";
    case FaultKind::kTargetSize:
      return "target size";
    case FaultKind::kTargetChecksum:
      return "target checksum";
    case FaultKind::kOutOfMemory:
      return "out of memory";
  }
  return "?";
}

/// A fault as one line: its kind and every figure.
std::string shown(const bps::Fault& fault) {
  // Tests compare these lines instead of the structs, so that one EXPECT_EQ covers the kind and
  // all three figures and a failure prints both sides readably, such as "source size at 4, 9 of
  // 8".
  return std::string(kind_name(fault.kind)) + " at " + std::to_string(fault.offset) + ", " +
         std::to_string(fault.value) + " of " + std::to_string(fault.bound);
}

// An empty vector's data() may be null, so a case with {} as its source can reach apply_patch as a
// null pointer with size 0.
bps::ApplyResult apply_to(const Bytes& patch, const Bytes& source,
                          const bps::ApplyOptions& options = {}) {
  return bps::apply_patch(patch.data(), patch.size(), source.data(), source.size(), options);
}

// ---- Numbers ----------------------------------------------------------------------------

TEST(BpsNumber, WritesAndReadsNumbersOfEveryLength) {
  // Each byte carries seven bits, lowest group first, and the top bit marks the last byte. Going
  // on to another byte also takes 1 off what remains, so no value has two encodings: 128 gives the
  // group 0, then 128 / 128 - 1 = 0 with the end mark, hence 00 80. Several cases sit where the
  // length changes: 127 is the last value of one byte, and 16512 = 128 + 16384 the first of three.
  const struct {
    const char* name;
    std::uint64_t value;
    Bytes encoding;
  } cases[] = {
      {"0", 0, {0x80}},
      {"1", 1, {0x81}},
      {"127", 127, {0xFF}},
      {"128", 128, {0x00, 0x80}},
      {"129", 129, {0x01, 0x80}},
      {"16383", 16383, {0x7F, 0xFE}},
      {"16384", 16384, {0x00, 0xFF}},
      {"16512", 16512, {0x00, 0x00, 0x80}},
      {"2^32", std::uint64_t{1} << 32, {0x00, 0x7F, 0x7E, 0x7E, 0x8E}},
      {"2^63-1",
       (std::uint64_t{1} << 63) - 1,
       {0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0xFE}},
      {"2^63", std::uint64_t{1} << 63, {0x00, 0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0xFE}},
      {"2^64-2", kMax - 1, {0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}},
      {"2^64-1", kMax, {0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The byte already there catches a write_number that overwrites its output instead of
    // appending to it; the comparison below skips it.
    Bytes written = {0x55};
    bps::write_number(c.value, written);
    EXPECT_EQ(Bytes(written.begin() + 1, written.end()), c.encoding) << d88test::hex_dump(written);
    EXPECT_EQ(bps::number_size(c.value), static_cast<int>(c.encoding.size()));
    // The builder's encoder is held to the same table, because offsets expected further down are
    // computed from the sizes it gives.
    EXPECT_EQ(bpstest::number(c.value), c.encoding);

    // The byte put behind the encoding is a whole number by itself (1). A read that ran on into it
    // would get the position wrong, which must stop right after the marked byte.
    Bytes followed = c.encoding;
    followed.push_back(0x81);
    std::size_t at = 0;
    std::uint64_t value = 0;
    ASSERT_EQ(bps::read_number(followed.data(), followed.size(), at, value), bps::NumberRead::kOk);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(at, c.encoding.size());

    // Cut before its last byte, it runs past the end, and nothing moves.
    at = 0;
    // The 7 is there to be left alone. For the one-byte encodings the cut leaves a length of 0, so
    // an empty input is covered too.
    value = 7;
    EXPECT_EQ(bps::read_number(c.encoding.data(), c.encoding.size() - 1, at, value),
              bps::NumberRead::kPastEnd);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(value, 7u);
  }
}

TEST(BpsNumber, RefusesNumbersThatSixtyFourBitsCannotHold) {
  // A tenth byte has the weight 2^63, and the 1 implied by each further byte has by then added 2^7
  // + 2^14 + ... + 2^63. An 0x81 in tenth place adds a second 2^63 and so passes 2^64, even with
  // all other groups 0. The first case is 2^64 - 1 plus one: its lowest group wraps from 7F to 00
  // and carries into the next, 7E to 7F.
  const struct {
    const char* name;
    Bytes encoding;
  } cases[] = {
      {"2^64", {0x00, 0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}},
      {"2^64+5", {0x05, 0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x80}},
      {"ten groups of 127", {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF}},
      {"2^63 in the tenth group", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81}},
      {"eleven bytes", Bytes(10, 0x00)},
      {"twenty bytes",
       [] {
         Bytes b(19, 0x00);
         b.push_back(0x80);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes followed = c.encoding;
    followed.push_back(0x80);  // the eleventh byte, for the one without an end
    // The read starts behind three whole one-byte numbers, so that a failure which reset the
    // position to 0 would differ from one that left it where it was.
    std::size_t at = 3;
    std::uint64_t value = 7;
    followed.insert(followed.begin(), {0x81, 0x82, 0x83});
    EXPECT_EQ(bps::read_number(followed.data(), followed.size(), at, value),
              bps::NumberRead::kOverflow);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(value, 7u);
  }
}

// ---- Actions ----------------------------------------------------------------------------

TEST(BpsApply, BuildsTargetsFromEachAction) {
  const Bytes digits = text("0123456789");
  const Bytes long_source = d88test::pattern(20000, 3);
  // A source read takes the source bytes at the current output position, while source copies and
  // target copies each move a cursor of their own, which stays behind the last byte copied. In the
  // case with all four, HIJ leaves the source cursor at 10, so -10 brings it back to AB; the
  // target copy of AB-- leaves the target cursor at 4, so -1 makes the last copy start at 3 and
  // give -HI. The offset number 1 is a minus sign with distance 0 and must act as no move.
  const struct {
    const char* name;
    Bytes source;
    PatchBuilder actions;
    Bytes target;
  } cases[] = {
      {"source read", text("ABCDEFGH"), PatchBuilder().source_read(8), text("ABCDEFGH")},
      {"source read at the target's end", text("ABCDEFGH"),
       PatchBuilder().target_read(text("12")).source_read(3).target_read(text("x")).source_read(2),
       text("12CDExGH")},
      {"target read", {}, PatchBuilder().target_read(text("hello")), text("hello")},
      {"source copy forward", digits, PatchBuilder().source_copy(3, 5), text("567")},
      {"source copy back from where the last one ended", digits,
       PatchBuilder().source_copy(3, 5).source_copy(2, -8), text("56701")},
      {"source copy moving back by nothing", digits,
       PatchBuilder().source_copy(2, 4).action(2, 3).number(1), text("45678")},
      {"target copy forward and back",
       {},
       PatchBuilder().target_read(text("abc")).target_copy(2, 1).target_copy(2, -3),
       text("abcbcab")},
      {"target copy overlapping its output repeats a pattern",
       {},
       PatchBuilder().target_read(text("ab")).target_copy(7, 0),
       text("ababababa")},
      {"target copy one byte behind fills a run",
       {},
       PatchBuilder().target_read(text("x")).target_copy(1000, 0),
       Bytes(1001, 'x')},
      {"lengths of several bytes", long_source, PatchBuilder().source_read(20000), long_source},
      {"all four, each cursor kept between actions", text("ABCDEFGHIJ"),
       PatchBuilder()
           .source_read(2)
           .target_read(text("--"))
           .source_copy(3, 7)
           .target_copy(4, 0)
           .source_copy(2, -10)
           .target_copy(3, -1),
       text("AB--HIJAB--AB-HI")},
      {"an empty target", text("ABC"), PatchBuilder(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the table is const and pair() changes the builder. These tests call pair()
    // both before and after adding actions.
    PatchBuilder builder = c.actions;
    const Bytes patch = builder.pair(c.source, c.target).build();
    const bps::ApplyResult result = apply_to(patch, c.source);
    ASSERT_TRUE(result.ok()) << shown(result.fault);
    EXPECT_EQ(result.target, c.target) << d88test::byte_differences(result.target, c.target);
    EXPECT_TRUE(result.source_size_matches && result.source_crc_matches &&
                result.target_crc_matches);
    EXPECT_EQ(result.target_crc, bpstest::crc32_of(c.target));
    // Capacity is checked as well as content, so slack left from growing the buffer fails the
    // case. For the empty target it must be 0.
    EXPECT_LE(result.target.capacity(), c.target.size()) << "room beyond the target size";
  }
}

TEST(BpsPatchInfo, ReadsHeaderAndTrailerWithoutASource) {
  const Bytes source = text("ABCDEFGH");
  const Bytes target = text("ABCxyz");
  const std::string metadata = "<?xml version=\"1.0\"?><patch/>";
  const Bytes patch = PatchBuilder()
                          .pair(source, target)
                          .metadata(metadata)
                          .source_read(3)
                          .target_read(text("xyz"))
                          .build();
  bps::PatchInfo info;
  const bps::Fault fault = bps::read_patch_info(patch.data(), patch.size(), info);
  ASSERT_EQ(fault.kind, FaultKind::kNone) << shown(fault);
  EXPECT_EQ(info.source_size, 8u);
  EXPECT_EQ(info.target_size, 6u);
  EXPECT_EQ(info.metadata, metadata);
  EXPECT_EQ(info.source_crc, bpstest::crc32_of(source));
  EXPECT_EQ(info.target_crc, bpstest::crc32_of(target));
  // The patch's CRC-32 covers all that precedes it, the source and target checksums included, so
  // only the last four bytes are left out.
  EXPECT_EQ(info.patch_crc, bpstest::crc32_of(Bytes(patch.begin(), patch.end() - 4)));
  // Four bytes of magic, then three numbers of one byte each: source size 8, target size 6 and
  // metadata length 29. The metadata follows, so the actions start at 4 + 3 + 29 = 36.
  EXPECT_EQ(info.actions_offset, 4 + 3 + metadata.size());
  EXPECT_EQ(info.actions_size, 1u + 1 + 3);  // source read; target read and its bytes
}

// ---- Other sources ----------------------------------------------------------------------

TEST(BpsApply, SaysWhetherTheSourceIsThePatchsAndGoesOnOnlyWhenAsked) {
  const Bytes source = text("ABCDEFGH");
  const Bytes target = text("ABxyEFGH");
  // The start that both patches share. Each is built from a copy, so the read added to one does
  // not end up in the other.
  const PatchBuilder actions = PatchBuilder().source_read(2).target_read(text("xy"));
  const Bytes patch = PatchBuilder(actions).source_read(4).pair(source, target).build();
  // target_crc() replaces the checksum that pair() took from the target; the sizes, the source
  // checksum and the actions stay those of the good patch, so that only the last check can object.
  const Bytes wrong_target_crc =
      PatchBuilder(actions).source_read(4).pair(source, target).target_crc(1234).build();
  const Bytes other = text("abCDefgh");
  // any_source lifts the checks of the source's size and CRC-32, not the bounds of the actions.
  // With seven source bytes the last read would end at 8 of 7 and is refused at offset 4 + 3 + 1 +
  // 3 = 11, past the magic, the header numbers, the first read and the target read. A target
  // CRC-32 that differs is a fault only when the source is the patch's own: from another source a
  // different target is to be expected, so it is handed out and only the flag tells.
  const struct {
    const char* name;
    const Bytes& patch;
    Bytes source;
    bool any_source;
    bps::Fault fault;
    bool size_matches, crc_matches, target_crc_matches;
    Bytes target;
  } cases[] = {
      {"its source", patch, source, false, {}, true, true, true, target},
      {"its source, with any source allowed", patch, source, true, {}, true, true, true, target},
      {"another source of its size",
       patch,
       other,
       false,
       {FaultKind::kSourceChecksum, patch.size() - 12, bpstest::crc32_of(other),
        bpstest::crc32_of(source)},
       true,
       false,
       false,
       {}},
      {"another source of its size, allowed",
       patch,
       other,
       true,
       {},
       true,
       false,
       false,
       text("abxyefgh")},
      {"a longer source",
       patch,
       text("ABCDEFGHI"),
       false,
       {FaultKind::kSourceSize, 4, 9, 8},
       false,
       false,
       false,
       {}},
      // The actions read nothing of its last byte, so the target is the patch's.
      {"a longer source, allowed", patch, text("ABCDEFGHI"), true, {}, false, false, true, target},
      {"a shorter source, allowed",
       patch,
       text("ABCDEFG"),
       true,
       {FaultKind::kSourceReadPastEnd, 4 + 3 + 1 + 3, 8, 7},
       false,
       false,
       false,
       {}},
      {"a target CRC-32 not the target's, from its source",
       wrong_target_crc,
       source,
       true,
       {FaultKind::kTargetChecksum, patch.size() - 8, bpstest::crc32_of(target), 1234},
       true,
       true,
       false,
       {}},
      {"a target CRC-32 not the target's, from another source",
       wrong_target_crc,
       other,
       true,
       {},
       true,
       false,
       false,
       text("abxyefgh")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bps::ApplyOptions options;
    options.any_source = c.any_source;
    const bps::ApplyResult result = apply_to(c.patch, c.source, options);
    EXPECT_EQ(shown(result.fault), shown(c.fault));
    EXPECT_EQ(result.source_size_matches, c.size_matches);
    EXPECT_EQ(result.source_crc_matches, c.crc_matches);
    // Expected in each case, even where the wrong size alone is enough to refuse the source. The
    // flags are meaningful after a refusal too, and target_crc_matches stays false when no target
    // came out.
    EXPECT_EQ(result.source_crc, bpstest::crc32_of(c.source));
    EXPECT_EQ(result.target_crc_matches, c.target_crc_matches);
    EXPECT_EQ(result.target, c.target);
  }
}

// ---- Damaged and hostile patches ----------------------------------------------------------

struct HostileCase {
  const char* name;
  Bytes patch;
  // Kind, offset in the patch, the figure found and the limit or expected value it is held
  // against. Kinds that have no figures expect 0 for both.
  bps::Fault fault;
  // Cases that give no fourth value run under the default limit.
  std::uint64_t max_target_size = bps::kDefaultMaxTargetSize;
};

/// The patch CRC-32 of `patch`, as its last four bytes should say.
std::uint32_t patch_crc_of(const Bytes& patch) {
  // Needs a patch of at least four bytes, or the range would end before it begins.
  return bpstest::crc32_of(Bytes(patch.begin(), patch.end() - 4));
}

// The expected kinds also fix the order of the checks. "BX" is too short as well as wrong, and
// must be called bad magic. An action number of 2^64 - 1 holds action 3 in its low two bits and
// the length 2^62 in the rest, and must be refused for that length before the offset it lacks is
// looked for.
std::vector<HostileCase> hostile_cases(const Bytes& source) {
  // A source of 100 bytes and targets of 120 unless a case says, so one-byte numbers in
  // the header and actions that start at offset 7.
  const auto base = [&source] { return PatchBuilder().pair(source, {}).target_size(120); };
  const std::uint64_t at = 7;
  // Built ahead of the table because its expected fault quotes the finished patch's size and
  // CRC-32.
  const Bytes bad_crc = base().patch_crc(0x12345678).build();
  Bytes bad_magic = base().build();
  // The patch's checksum was made before this edit and no longer matches, yet the case expects
  // kBadMagic, so the magic has to be looked at first.
  bad_magic[3] = '2';
  const std::uint64_t huge = std::uint64_t{1} << 40;
  // Magic, one byte of source size, six bytes for 2^40 and one of metadata length put the start of
  // the actions at 12. The single target read takes two bytes, so the shortfall is reported at 14,
  // where the trailer begins.
  const std::uint64_t huge_at = 4 + 1 + bpstest::number(huge).size() + 1;

  // A fault in an action is placed at the action's first byte; only a copy's unreadable offset
  // number is placed where that number starts, one byte on. Room ends at the twelve-byte trailer:
  // 15 bytes of metadata would fit in the file, but only 3 lie before the trailer. A source read
  // or copy past the end reports the end it would reach: a cursor at 2, moved 2^63 - 1 ahead for
  // one byte, gives 2^63 + 2, which needs unsigned arithmetic to come out right.
  return {
      {"bad magic", bad_magic, {FaultKind::kBadMagic, 0, 0, 0}},
      {"an empty file", {}, {FaultKind::kTooShort, 0, 0, bps::kMinPatchSize}},
      {"a cut magic", text("BP"), {FaultKind::kTooShort, 0, 2, bps::kMinPatchSize}},
      {"a cut magic, not the magic", text("BX"), {FaultKind::kBadMagic, 0, 0, 0}},
      {"magic and trailer only",
       PatchBuilder().raw_header({}).build(),
       {FaultKind::kTooShort, 0, 16, bps::kMinPatchSize}},
      {"a patch CRC-32 not the patch's",
       bad_crc,
       {FaultKind::kPatchChecksum, bad_crc.size() - 4, patch_crc_of(bad_crc), 0x12345678}},
      {"a header running into the trailer",
       PatchBuilder().raw_header({0x05, 0x06, 0x07}).build(),
       {FaultKind::kNumberPastEnd, 4, 0, 0}},
      {"a target size of more than 64 bits",
       PatchBuilder().raw_header({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80}).build(),
       {FaultKind::kNumberOverflow, 5, 0, 0}},
      {"metadata larger than the patch",
       base().metadata("abc").metadata_size(1000).build(),
       {FaultKind::kMetadataPastEnd, 4 + 1 + 1 + 2, 1000, 3}},
      {"metadata running into the trailer",
       base().metadata("abc").metadata_size(3 + 12).build(),
       {FaultKind::kMetadataPastEnd, 4 + 1 + 1 + 1, 15, 3}},
      {"metadata of 2^64-1 bytes",
       base().metadata("abc").metadata_size(kMax).build(),
       {FaultKind::kMetadataPastEnd, 4 + 1 + 1 + 10, kMax, 3}},
      {"a target of 2^64-1 bytes",
       base().target_size(kMax).build(),
       {FaultKind::kTargetTooLarge, 5, kMax, bps::kDefaultMaxTargetSize}},
      {"a target larger than the caller allows",
       base().target_size(4097).build(),
       {FaultKind::kTargetTooLarge, 5, 4097, 4096},
       4096},
      // Allowed, but only declared: nothing of that size may be allocated on its word.
      {"a target of 2^40 bytes that the actions never write",
       base().target_size(huge).target_read(text("x")).build(),
       {FaultKind::kTargetSize, huge_at + 2, 1, huge},
       2 * huge},
      {"a source of 2^64-1 bytes",
       base().source_size(kMax).build(),
       {FaultKind::kSourceSize, 4, 100, kMax}},
      {"an action running into the trailer",
       base().bytes({0x00}).build(),
       {FaultKind::kNumberPastEnd, at, 0, 0}},
      {"an action of more than 64 bits",
       base().bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}).build(),
       {FaultKind::kNumberOverflow, at, 0, 0}},
      {"a copy's offset running into the trailer",
       base().action(2, 1).build(),
       {FaultKind::kNumberPastEnd, at + 1, 0, 0}},
      {"a copy's offset of more than 64 bits",
       base().action(3, 1).bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}).build(),
       {FaultKind::kNumberOverflow, at + 1, 0, 0}},
      {"a source read past the source's end",
       base().source_read(101).build(),
       {FaultKind::kSourceReadPastEnd, at, 101, 100}},
      {"a source read beyond the source's end",
       base().target_read(Bytes(100, 'h')).target_read(text("x")).source_read(1).build(),
       {FaultKind::kSourceReadPastEnd, at + 2 + 100 + 2, 102, 100}},
      {"a target read past the patch's end",
       base().action(1, 10).bytes({1, 2, 3}).build(),
       {FaultKind::kTargetReadPastEnd, at, 10, 3}},
      {"a source copy before the start",
       base().source_copy(1, -1).build(),
       {FaultKind::kCopyBeforeStart, at, 1, 0}},
      {"a source copy 2^63-1 back",
       base().source_copy(5, 10).source_copy(1, -kMaxMove).build(),
       {FaultKind::kCopyBeforeStart, at + 2, std::uint64_t{kMaxMove}, 15}},
      {"a source copy past the source's end",
       base().source_copy(10, 95).build(),
       {FaultKind::kSourceCopyPastEnd, at, 105, 100}},
      {"a source copy 2^63-1 ahead",
       base().source_copy(1, 1).source_copy(1, kMaxMove).build(),
       {FaultKind::kSourceCopyPastEnd, at + 2, (std::uint64_t{1} << 63) + 2, 100}},
      {"a target copy before the start",
       base().target_read(text("ab")).target_copy(1, -1).build(),
       {FaultKind::kCopyBeforeStart, at + 3, 1, 0}},
      {"a target copy with nothing written",
       base().target_copy(1, 0).build(),
       {FaultKind::kTargetCopyUnwritten, at, 0, 0}},
      {"a target copy from the target's end",
       base().target_read(text("ab")).target_copy(1, 2).build(),
       {FaultKind::kTargetCopyUnwritten, at + 3, 2, 2}},
      {"a target copy 2^63-1 ahead",
       base().target_read(text("ab")).target_copy(1, kMaxMove).build(),
       {FaultKind::kTargetCopyUnwritten, at + 3, std::uint64_t{kMaxMove}, 2}},
      {"an action past the target size",
       base().target_size(10).target_read(text("12345678")).source_read(3).build(),
       {FaultKind::kWritePastTarget, at + 9, 11, 10}},
      {"an action of 2^62 bytes",
       base().target_size(10).action(3, std::uint64_t{1} << 62).build(),
       {FaultKind::kWritePastTarget, at, std::uint64_t{1} << 62, 10}},
      {"an action number of 2^64-1",
       base().target_size(10).number(kMax).build(),
       {FaultKind::kWritePastTarget, at, std::uint64_t{1} << 62, 10}},
      {"actions that end before the target size",
       base().target_size(10).target_read(text("12345")).build(),
       {FaultKind::kTargetSize, at + 6, 5, 10}},
      {"a target CRC-32 not the target's",
       base().target_size(3).target_crc(99).target_read(text("abc")).build(),
       {FaultKind::kTargetChecksum, at + 4 + 4, bpstest::crc32_of(text("abc")), 99}},
  };
}

TEST(BpsApply, RefusesDamagedAndHostilePatchesWithTheirFigures) {
  const Bytes source = d88test::pattern(100, 1);
  for (const HostileCase& c : hostile_cases(source)) {
    SCOPED_TRACE(c.name);
    bps::ApplyOptions options;
    options.max_target_size = c.max_target_size;
    const bps::ApplyResult result = apply_to(c.patch, source, options);
    EXPECT_EQ(shown(result.fault), shown(c.fault)) << d88test::hex_dump(c.patch);
    // This holds even where the whole target was built before the fault showed, as with a wrong
    // target CRC-32.
    EXPECT_TRUE(result.target.empty());
  }
}

TEST(BpsApply, RefusesEveryCutOfAPatchAndAnythingAppended) {
  const Bytes source = d88test::pattern(300, 2);
  // Bytes 10 to 299 of the source, with three more put in after the first 50. The patch mirrors
  // that: 50 bytes from 10, the three new ones, then 240 from 60, where the first copy left the
  // cursor, hence the move of 0.
  Bytes target(source.begin() + 10, source.end());
  target.insert(target.begin() + 50, {1, 2, 3});
  const Bytes patch = PatchBuilder()
                          .pair(source, target)
                          .metadata("{}")
                          .source_copy(50, 10)
                          .target_read({1, 2, 3})
                          .source_copy(240, 0)
                          .build();
  // Without this the loop could pass on a patch that is refused even when whole.
  ASSERT_TRUE(apply_to(patch, source).ok());
  for (std::size_t size = 0; size < patch.size(); ++size) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
    const bps::ApplyResult result = apply_to(Bytes(patch.begin(), patch.begin() + size), source);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.target.empty());
  }
  // With one byte more, the last four are three bytes of the stored CRC-32 and the added 0, and
  // the bytes they are checked against have shifted as well.
  Bytes longer = patch;
  longer.push_back(0);
  EXPECT_EQ(apply_to(longer, source).fault.kind, FaultKind::kPatchChecksum);
}

TEST(BpsApply, AllocatesWhatTheActionsWriteNotWhatThePatchDeclares) {
  // Exactly the default limit, so that the declared size is accepted and the actions get to run.
  const std::uint64_t declared = bps::kDefaultMaxTargetSize;
  const Bytes patch =
      PatchBuilder().target_size(declared).target_read(text("x")).target_copy(99999, 0).build();
  // Reset only after the patch is built, so that the builder's own allocations do not count.
  tests::largest_allocation = 0;
  const bps::ApplyResult result = apply_to(patch, {});
  // The actions write 1 + 99999 bytes and then run out, which shows at the start of the
  // twelve-byte trailer.
  EXPECT_EQ(shown(result.fault),
            shown({FaultKind::kTargetSize, patch.size() - 12, 100000, declared}));
  EXPECT_LE(tests::largest_allocation.load(), 100000u);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The test is nested because a preprocessor
// without that feature could not parse the call, even behind a defined() in the same condition.
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Where both conditions hold, the second definition is identical
// to the first, which the language allows.
#define UNDER_ADDRESS_SANITIZER 1
#endif

TEST(BpsApply, SaysWhenTheTargetDoesNotFitInMemory) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer stops the process on an allocation of 2^62 bytes";
#endif
  const std::uint64_t huge = std::uint64_t{1} << 62;
  const Bytes patch =
      PatchBuilder().target_size(huge).target_read(text("x")).target_copy(huge - 1, 0).build();
  bps::ApplyOptions options;
  // Raised to the declared size; under the default limit the patch would be refused as too large
  // before any allocation is tried.
  options.max_target_size = huge;
  const bps::ApplyResult result = apply_to(patch, {}, options);
  // The copy follows the magic, the one-byte source size, nine bytes for 2^62, the metadata length
  // and the two bytes of the target read: 17. The fault belongs to the copy, since that is the
  // action that needs the memory.
  const std::uint64_t copy_at = 4 + 1 + bpstest::number(huge).size() + 1 + 2;
  EXPECT_EQ(shown(result.fault), shown({FaultKind::kOutOfMemory, copy_at, huge, 0}));
  EXPECT_TRUE(result.target.empty());
}

/// Millions of one-byte actions are applied (or refused) in time linear in their number:
/// this asserts only what comes out, a stuck loop shows as the test's timeout.
TEST(BpsApply, AppliesMillionsOfOneByteActions) {
  constexpr std::size_t kActions = 2'000'000;
  // As many bytes as there are actions. Each action yields one byte, so the source doubles as the
  // expected target of the first three cases.
  const Bytes source = d88test::pattern(kActions, 5);
  const struct {
    const char* name;
    // A plain function pointer will do, since the lambdas capture nothing and get all they need as
    // arguments.
    void (*action)(PatchBuilder&, std::size_t i, const Bytes& source);
    Bytes target;
  } cases[] = {
      {"target reads",
       [](PatchBuilder& p, std::size_t i, const Bytes& s) { p.target_read({s[i]}); }, source},
      {"source reads", [](PatchBuilder& p, std::size_t, const Bytes&) { p.source_read(1); },
       source},
      {"source copies", [](PatchBuilder& p, std::size_t, const Bytes&) { p.source_copy(1, 0); },
       source},
      {"target copies, each of the byte before",
       [](PatchBuilder& p, std::size_t i, const Bytes& s) {
         if (i == 0) {
           p.target_read({s[0]});
         } else {
           // The first copy moves by 0, reads byte 0 and leaves the cursor at 1. Each later one
           // moves back by 1 and so reads byte 0 again, which is why the whole target repeats
           // source[0]. The byte must be written before any copy, hence the target read at i == 0.
           p.target_copy(1, i == 1 ? 0 : -1);
         }
       },
       Bytes(kActions, source[0])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PatchBuilder builder;
    for (std::size_t i = 0; i < kActions; ++i) c.action(builder, i, source);
    const Bytes patch = builder.pair(source, c.target).build();
    const bps::ApplyResult applied = apply_to(patch, source);
    ASSERT_TRUE(applied.ok()) << shown(applied.fault);
    EXPECT_TRUE(applied.target == c.target);

    // The same, with one more action at fault at the end.
    const Bytes refused = builder.source_copy(1, -kMaxMove).pair(source, c.target).build();
    const bps::Fault fault = apply_to(refused, source).fault;
    EXPECT_EQ(fault.kind, FaultKind::kWritePastTarget) << shown(fault);
    // Counted from the end: twelve bytes of trailer, ten for the offset number 2^64 - 1 and one
    // for the action itself, so the fault lies 23 bytes before the end, at the added action.
    EXPECT_EQ(fault.offset, refused.size() - 12 - 1 - bpstest::number(kMax).size());
  }
}

}  // namespace
