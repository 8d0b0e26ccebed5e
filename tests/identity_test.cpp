// The three identities of a dump: what stays and what changes over variants of one dump,
// the normalised form's own rules, and the bound on what a crafted file costs.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "compare/d88_diff.h"
#include "d88/d88_file.h"
#include "identity/canonical.h"
#include "identity/identities.h"
#include "testing/image_builder.h"
#include "tests/dump_variants.h"

namespace {

using d88test::Bytes;
using talvenrode::Digest;
using talvenrode::DumpIdentity;

// Asks for MD5 and SHA-1, the normalised form and the digest of each file, so that a comparison of
// two results covers all these parts.
talvenrode::IdentityRequest everything() {
  talvenrode::IdentityRequest request;
  request.hashes = {true, true};
  request.normalised = true;
  request.files = true;
  return request;
}

DumpIdentity identify(const Bytes& bytes) {
  return talvenrode::identify(bytes.data(), bytes.size(), everything());
}

// Compares the values but not has_md5 or has_sha1, so both digests should come from the same
// request; identify() here asks for both hashes each time.
bool same(const Digest& a, const Digest& b) {
  return a.size == b.size && a.crc32 == b.crc32 && a.md5 == b.md5 && a.sha1 == b.sha1;
}

// Looks at image 0 alone, which must exist, since at() throws otherwise. Files are paired by
// position, and a path that differs at one position is itself a failure.
std::set<std::string> files_that_differ(const DumpIdentity& a, const DumpIdentity& b) {
  std::set<std::string> paths;
  const auto& files_a = a.images.at(0).files;
  const auto& files_b = b.images.at(0).files;
  EXPECT_EQ(files_a.size(), files_b.size());
  // EXPECT_EQ above does not stop the function, so the shorter list bounds the loop when the
  // counts differ.
  for (std::size_t i = 0; i < std::min(files_a.size(), files_b.size()); ++i) {
    EXPECT_EQ(files_a[i].path, files_b[i].path);
    if (!same(files_a[i].digest, files_b[i].digest)) paths.insert(files_a[i].path);
  }
  return paths;
}

TEST(IdentityTest, DigestsAreTheKnownHashesAndOnlyThoseAskedFor) {
  const Bytes abc = {'a', 'b', 'c'};
  const Digest both = talvenrode::digest_of(abc.data(), abc.size(), {true, true});
  EXPECT_EQ(both.size, 3u);
  EXPECT_EQ(talvenrode::crc32_text(both.crc32), "352441c2");
  EXPECT_EQ(talvenrode::hex_text(both.md5.data(), 16), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(talvenrode::hex_text(both.sha1.data(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const Digest crc_only = talvenrode::digest_of(abc.data(), abc.size(), {});
  EXPECT_FALSE(crc_only.has_md5);
  EXPECT_FALSE(crc_only.has_sha1);
  // A default request asks for no normalised form and no files, and then no images are listed.
  const DumpIdentity file_only =
      talvenrode::identify(abc.data(), abc.size(), talvenrode::IdentityRequest{});
  EXPECT_TRUE(file_only.images.empty());
}

TEST(IdentityTest, EachVariantKeepsTheIdentitiesItMustAndChangesTheOthers) {
  const DumpIdentity original = identify(dump_variants::dump());
  ASSERT_EQ(original.images.size(), 2u);
  ASSERT_TRUE(original.images[0].game_disk);
  EXPECT_EQ(original.images[0].files.size(), 6u);
  EXPECT_TRUE(original.images[0].damaged.empty());
  for (const dump_variants::Variant& variant : dump_variants::variants()) {
    SCOPED_TRACE(variant.name);
    const DumpIdentity other = identify(variant.make());
    ASSERT_EQ(other.images.size(), 2u);
    // Each variant must change the bytes of the dump, or the checks that follow would hold for a
    // mere copy.
    EXPECT_FALSE(same(original.file, other.file));
    // Fatal, because the digest of a form that was not made would tell nothing in the comparison
    // below.
    ASSERT_TRUE(other.images[0].normalised_made);
    EXPECT_EQ(same(original.images[0].normalised, other.images[0].normalised),
              variant.normalised_same);
    // Image 1 must keep its normalised identity whatever is done to the dump, even where image 0
    // loses its own.
    EXPECT_TRUE(same(original.images[1].normalised, other.images[1].normalised));
    // A null file_changed means that no file's digest may differ; otherwise exactly the one named
    // path must.
    const std::set<std::string> expected = variant.file_changed
                                               ? std::set<std::string>{variant.file_changed}
                                               : std::set<std::string>{};
    EXPECT_EQ(files_that_differ(original, other), expected);
    EXPECT_EQ(!other.images[0].damaged.empty(), variant.damaged);
  }
}

// Tests one direction only: a pair that the diff calls stored differently must normalise alike.
// Other pairs are skipped, not expected to differ.
TEST(IdentityTest, DumpsThatDiffCallsStoredDifferentlyHaveEqualNormalisedIdentities) {
  const Bytes original = dump_variants::dump();
  const DumpIdentity identity = identify(original);
  int stored_differently = 0;
  for (const dump_variants::Variant& variant : dump_variants::variants()) {
    SCOPED_TRACE(variant.name);
    const Bytes other = variant.make();
    if (!talvenrode::compare_d88(original.data(), original.size(), other.data(), other.size())
             .stored_differently()) {
      continue;
    }
    ++stored_differently;
    const DumpIdentity other_identity = identify(other);
    for (std::size_t i = 0; i < identity.images.size(); ++i) {
      EXPECT_TRUE(same(identity.images[i].normalised, other_identity.images[i].normalised)) << i;
    }
  }
  // Keeps the test from passing with nothing compared, should the diff stop calling any variant
  // stored differently.
  EXPECT_GE(stored_differently, 2);  // the order of tracks, the order of records
}

// A result other than kMade is recorded as a failure but does not stop the caller, which then gets
// whatever `out` holds.
Bytes canonical(const Bytes& file, int index) {
  d88::D88File d88;
  d88.open_memory(file.data(), file.size());
  Bytes out;
  EXPECT_EQ(talvenrode::canonical_image(d88, index, out), talvenrode::CanonicalResult::kMade);
  return out;
}

TEST(IdentityTest, TheNormalisedFormIsACanonicalD88File) {
  // Two tracks stored 2 then 0, a gap between them, a name, a flag, a media type,
  // reserved bytes, a padded size, records out of order and a wrong count.
  d88test::TrackBuilder track0;
  // R=2 is stored before R=1, and the records claim a count of 9 where the track has 2; the form
  // must put both right.
  track0.sector(0, 0, 2, 1, Bytes(256, 0x22)).sector(0, 0, 1, 1, Bytes(256, 0x11)).count(9);
  d88test::Record deleted;
  deleted.r = 1;
  deleted.n = 1;
  deleted.data = Bytes(256, 0x33);
  deleted.deleted = 0x10;
  deleted.density = 0x40;
  d88test::TrackBuilder track2;
  track2.record(deleted);
  d88test::ImageBuilder image;
  image.name("SOME NAME").media_type(0x20).track(0, track0).track(2, track2).write_first(2);
  Bytes file = dump_variants::padded(dump_variants::with_gap_before(image.build(), 0, 100), 64);
  file[0x1A] = 0x10;
  file[0x15] = 0x77;  // a reserved byte
  const Bytes out = canonical(file, 0);

  // The header and its 164 track entries take 0x20 + 4 * 164 = 688 bytes. Three records of 16 +
  // 256 bytes follow, so the size is 688 + 816 = 1504, with no gap or padding left.
  const std::size_t size = 688 + 3 * (16 + 256);
  ASSERT_EQ(out.size(), size);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 0x1B), Bytes(0x1B, 0));  // name, reserved, flag
  EXPECT_EQ(out[0x1B], 0x20);
  EXPECT_EQ(dump_variants::get_le32(out, 0x1C), size);
  EXPECT_EQ(dump_variants::get_le32(out, 0x20), 688u);
  EXPECT_EQ(dump_variants::get_le32(out, 0x24), 0u);
  // Track 2 follows track 0's two records of 272 bytes, at 688 + 544 = 1232, although the input
  // stored it first.
  EXPECT_EQ(dump_variants::get_le32(out, 0x28), 688u + 2 * 272);
  for (int t = 3; t < 164; ++t) EXPECT_EQ(dump_variants::get_le32(out, 0x20 + 4 * t), 0u) << t;
  // Track 0: R=1 then R=2, each saying the track holds 2 records.
  const Bytes first_header = {0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Bytes(out.begin() + 688, out.begin() + 704), first_header);
  EXPECT_EQ(out[704], 0x11);
  // The second record starts at 688 + 272 = 960; its R is at byte 2 and its data begins at byte
  // 16.
  EXPECT_EQ(out[688 + 272 + 2], 2);
  EXPECT_EQ(out[688 + 272 + 16], 0x22);
  // Track 2 keeps its density, deleted mark and data.
  const Bytes third_header = {0, 0, 1, 1, 1, 0, 0x40, 0x10, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Bytes(out.begin() + 688 + 544, out.begin() + 688 + 560), third_header);
  // The form of the form is itself.
  EXPECT_EQ(canonical(out, 0), out);
}

TEST(IdentityTest, RecordsWithTheSameIdKeepTheirOrderAndTheFileEndCutsData) {
  d88test::TrackBuilder track;
  // The first record has the greater data bytes, so ordering by content as well as by ID would
  // swap the two and fail below.
  track.sector(0, 0, 1, 1, Bytes(256, 0xBB)).sector(0, 0, 1, 1, Bytes(256, 0xAA));
  Bytes file = d88test::ImageBuilder().track(0, track).build();
  file.resize(file.size() - 56);  // the second record holds 200 of its 256 bytes
  const Bytes out = canonical(file, 0);
  // The cut record adds 16 + 200 bytes instead of 272, so the form has 688 + 272 + 216 = 1176
  // bytes and no filler for the lost 56.
  ASSERT_EQ(out.size(), 688u + 16 + 256 + 16 + 200);
  EXPECT_EQ(out[688 + 16], 0xBB);
  EXPECT_EQ(out[688 + 272 + 16], 0xAA);
  EXPECT_EQ(out[688 + 272 + 14], 200);  // its data length: the bytes it holds
}

// Covers two ways to make the form far larger than its image: very many records, and one set of
// records shared by all track entries.
TEST(IdentityTest, ACraftedFileWhoseTracksHoldMoreThanItsImageGivesNoForm) {
  d88test::WalkBomb bomb;
  bomb.images = 1;
  bomb.chain_records = 70000;
  bomb.data_bytes = 16;
  const Bytes file = bomb.build();
  d88::D88File d88;
  d88.open_memory(file.data(), file.size());
  Bytes out;
  EXPECT_EQ(talvenrode::canonical_image(d88, 0, out), talvenrode::CanonicalResult::kTooLarge);
  const DumpIdentity identity = identify(file);
  ASSERT_EQ(identity.images.size(), 1u);
  // The image is still listed when its form is refused; normalised_made is what tells a caller not
  // to use the normalised digest.
  EXPECT_FALSE(identity.images[0].normalised_made);

  // Few records, but every track entry points at the same ones, of much data.
  d88test::TrackBuilder track;
  // One track holds 4 * (16 + 16000) = 64,064 bytes. Written out for each of 164 entries, that
  // would be 10,506,496 bytes from an image of about 64 KB.
  for (int r = 1; r <= 4; ++r) track.sector(0, 0, r, 6, Bytes(16000, 0x5A));
  d88test::ImageBuilder image;
  image.track(0, track);
  // 688 is the end of the track table, where track 0's records begin, so the other 163 entries all
  // name that same track.
  for (int t = 1; t < 164; ++t) image.track_offset(t, 688);
  const Bytes shared = image.build();
  d88.open_memory(shared.data(), shared.size());
  EXPECT_EQ(talvenrode::canonical_image(d88, 0, out), talvenrode::CanonicalResult::kTooLarge);
}

}  // namespace
