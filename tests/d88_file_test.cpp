/*
 * Tests the reader of D88 disk images by building images in memory, handing them over as a file or
 * as a buffer, and comparing what comes back. Opening a file indexes its images, selecting one
 * makes it current, and only then can its sectors be located, read or listed, so the tests keep to
 * that order. The fixture holds one reader that every open reuses, which also shows whether
 * anything of an earlier file is left behind. Tables pair a track or image with a request and the
 * expected byte count, and fill bytes tell which record was read. Some tests also count the
 * records walked, since the data alone would not show a repeated walk.
 */
#include "d88/d88_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/open_file.h"
#include "testing/image_builder.h"
#include "testing/temp_dir.h"
#include "tests/unreadable_inputs.h"

namespace {

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::TrackBuilder;

// Round brackets, since braces would pick the initializer-list constructor instead of making count
// copies of value.
Bytes filled(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

/// A reader opened on `bytes`, written to a file of its own.
class ReaderTest : public ::testing::Test {
 protected:
  // Writes bytes to image.d88 and opens it, replacing both the file and what reader_ held from an
  // earlier call. The reference is to the same reader_ each time, so one kept from before sees the
  // new file. No image is selected yet.
  d88::D88File& open(const Bytes& bytes) {
    const std::string path = (dir_.path() / "image.d88").string();
    // EXPECT, not ASSERT: the fatal macros return without a value, which does not compile in a
    // function that returns a reference.
    EXPECT_TRUE(d88test::write_file(path, bytes));
    EXPECT_TRUE(talvenrode::open_d88_file(reader_, path.c_str()));
    return reader_;
  }
  d88::D88File& open_image(const ImageBuilder& image) {
    open(image.build());
    EXPECT_TRUE(reader_.select_image(0));
    return reader_;
  }

  // Declared before reader_ and so destroyed after it: the directory object outlives the reader of
  // its files.
  TempDir dir_;
  d88::D88File reader_;
};

TEST(ByteOrder, AssemblesLittleEndianValues) {
  // The same bytes serve both widths: 34 12 FF 7F at 0 gives 0x7FFF1234, and 00 00 00 80 at 8
  // gives the smallest signed value.
  const std::uint8_t bytes[] = {0x34, 0x12, 0xFF, 0x7F, 0xFF, 0xFF,
                                0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(d88::get_le16(bytes), 0x1234);
  // The 16-bit value stays 65,535, being unsigned, while four FF bytes read as 32 bits give -1.
  // Sizes and track offsets can therefore be negative, lengths and counts cannot.
  EXPECT_EQ(d88::get_le16(bytes + 4), 0xFFFF);
  EXPECT_EQ(d88::get_le32(bytes), 0x7FFF1234);
  EXPECT_EQ(d88::get_le32(bytes + 4), -1);
  EXPECT_EQ(d88::get_le32(bytes + 8), INT32_MIN);
}

// ---- Indexing -------------------------------------------------------------------------

struct IndexCase {
  const char* what;
  Bytes file;
  std::vector<std::int32_t> offsets;  // of every image found
};

// A lone 688-byte header without tracks, whose size field says size whatever its true length.
// Indexing steps from image to image by that field, so it steers where the next header is looked
// for.
Bytes header_with_size(std::int32_t size) { return ImageBuilder().disk_size(size).build(); }

// The next offset is the current one plus the recorded size. Indexing goes on while a whole
// 688-byte header fits there and fewer than 64 images have been found.
std::vector<IndexCase> index_cases() {
  const Bytes a =
      ImageBuilder().name("A").track(0, TrackBuilder().sector(0, 0, 1, 0, filled(128, 1))).build();
  const Bytes b = ImageBuilder().name("B").build();
  const Bytes c =
      ImageBuilder().name("C").track(3, TrackBuilder().sector(1, 1, 1, 1, filled(256, 3))).build();
  const auto sa = static_cast<std::int32_t>(a.size());
  const auto sb = static_cast<std::int32_t>(b.size());
  // A size of 0 does not move on, so the header at 0 is found again until the limit of 64 stops
  // it.
  std::vector<std::int32_t> repeated(64, 0);
  std::vector<std::int32_t> many;
  // An image without tracks is just its header, so image i starts at 688 * i. Of the 70 in the
  // file the last six, from offset 44,032 on, stay out.
  for (int i = 0; i < 64; ++i) many.push_back(688 * i);
  std::vector<Bytes> seventy(70, b);

  // The next header is read 100 bytes in; its own size field sends indexing past the end.
  Bytes inside = header_with_size(100);
  // 788 bytes leave room for exactly one header at 100; with one byte less it would not count.
  inside.resize(100 + 688);
  // Sets the size field of the header at 100 to 0x2710 = 10,000, low byte first, so the next
  // header would be at 10,100, past the 788 bytes of the file.
  inside[100 + 0x1C] = 0x10;
  inside[100 + 0x1D] = 0x27;
  return {
      {"shorter than a header", Bytes(687, 0), {}},
      {"three images back to back", d88test::concat({a, b, c}), {0, sa, sa + sb}},
      {"a short tail is ignored", d88test::concat({a, Bytes(687, 0xAA)}), {0}},
      {"a tail of a header's length counts", d88test::concat({a, header_with_size(5000)}), {0, sa}},
      {"a disk size of 0 repeats the image", header_with_size(0), repeated},
      {"no more than 64 images", d88test::concat(seventy), many},
      {"a size below 688 steps inside the image", inside, {0, 100}},
      {"a size past the largest offset stops", header_with_size(INT32_MAX), {0}},
      {"a size below 0 stops", header_with_size(-1), {0}},
  };
}

TEST_F(ReaderTest, IndexesImagesByRecordedSize) {
  for (const IndexCase& c : index_cases()) {
    SCOPED_TRACE(c.what);
    d88::D88File& reader = open(c.file);
    // Asserted, since the loop below indexes the expected offsets by the reader's count and a
    // larger count would run past the vector.
    ASSERT_EQ(reader.image_count(), static_cast<int>(c.offsets.size()));
    for (int i = 0; i < reader.image_count(); ++i)
      EXPECT_EQ(reader.image_offset(i), c.offsets[i]) << i;
  }
}

TEST_F(ReaderTest, SizeThatWouldWrapStopsAfterTheSecondImage) {
  // 688 + INT32_MAX - 687 = INT32_MAX + 1: indexing must not seek there.
  const Bytes file = d88test::concat({header_with_size(688), header_with_size(INT32_MAX - 687)});
  d88::D88File& reader = open(file);
  // Both headers lie inside the file, at 0 and 688, so both count; only the sum after the second
  // leaves the 32-bit range.
  EXPECT_EQ(reader.image_count(), 2);
}

TEST(Reader, FreshReaderHasNoImage) {
  d88::D88File reader;
  EXPECT_EQ(reader.image_count(), 0);
  EXPECT_EQ(reader.media_type(), -1);
  EXPECT_STREQ(reader.image_name(), "");
  EXPECT_EQ(reader.first_sector(), 1);
  // A fresh reader takes R1 to R16 as the range of a track; the read_sectors tests, with five
  // sectors a track, set their own.
  EXPECT_EQ(reader.last_sector(), 16);
  EXPECT_FALSE(reader.select_image(0));
  std::uint8_t dest[16];
  EXPECT_EQ(reader.read_sector(0, 0, 0, 1, 0, dest, 16), 0);
  // A null path closes the reader and counts as success, even when nothing was open.
  EXPECT_TRUE(talvenrode::open_d88_file(reader, nullptr));
  EXPECT_EQ(reader.image_count(), 0);
}

TEST(Reader, OpenFailsOnMissingFile) {
  d88::D88File reader;
  EXPECT_FALSE(talvenrode::open_d88_file(reader, "/nonexistent/dir/image.d88"));
  EXPECT_EQ(reader.error(), ENOENT);
  EXPECT_EQ(reader.image_count(), 0);
  EXPECT_FALSE(reader.select_image(0));
}

TEST_F(ReaderTest, OpenRefusesWhatCannotBeReadAtAnOffset) {
  std::vector<UnreadableInput> inputs = unreadable_inputs(dir_.path());
#if defined(__linux__)
  // A regular file whose offset 0, an address of this process, cannot be read.
  inputs.push_back({"a read error while indexing", "/proc/self/mem", EIO});
#endif
  for (const UnreadableInput& input : inputs) {
    SCOPED_TRACE(input.what);
    // A good image is opened first, so that the failing open has an index to clear.
    open(ImageBuilder().build());
    EXPECT_FALSE(talvenrode::open_d88_file(reader_, input.path.c_str()));
    EXPECT_EQ(reader_.error(), input.error) << std::strerror(reader_.error());
    EXPECT_EQ(reader_.image_count(), 0);
    EXPECT_FALSE(reader_.select_image(0));
    EXPECT_TRUE(talvenrode::open_d88_file(reader_, nullptr));
    // Closing resets the error code as well, which would otherwise outlast the input that caused
    // it.
    EXPECT_EQ(reader_.error(), 0);
  }
}

TEST_F(ReaderTest, OpensANonAsciiPath) {
  // The path is UTF-8; no Western code page holds the name.
  open(ImageBuilder().name("JP").build());
  // u8path takes the bytes as UTF-8 on every platform, where a plain narrow string on Windows
  // would go through the active code page.
  const std::filesystem::path folder = dir_.path() / std::filesystem::u8path(u8"ディスク");
  const std::filesystem::path file = folder / std::filesystem::u8path(u8"冬.d88");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(dir_.path() / "image.d88", file);
  ASSERT_TRUE(talvenrode::open_d88_file(reader_, file.u8string().c_str()));
  ASSERT_EQ(reader_.image_count(), 1);
  ASSERT_TRUE(reader_.select_image(0));
  EXPECT_STREQ(reader_.image_name(), "JP");
}

// ---- Selection ------------------------------------------------------------------------

TEST_F(ReaderTest, SelectionLoadsTheHeader) {
  // The third name is passed with its length of 10, as the NUL inside would otherwise cut the
  // literal to ABCDE before it reached the header. The cutting is left for the reader to do.
  const Bytes file =
      d88test::concat({ImageBuilder().name("FIRST").media_type(0x10).build(),
                       ImageBuilder().name("SIXTEEN CHARS!!!").media_type(0x20).build(),
                       ImageBuilder().name(std::string("ABCDE\0GHIJ", 10)).build()});
  d88::D88File& reader = open(file);
  ASSERT_EQ(reader.image_count(), 3);
  ASSERT_TRUE(reader.select_image(1));
  EXPECT_STREQ(reader.image_name(), "SIXTEEN CHARS!!!");
  EXPECT_EQ(reader.media_type(), 0x20);
  // The first image has no tracks and is 688 bytes long, so the second begins right there.
  EXPECT_EQ(reader.image_base(), 688);
  EXPECT_EQ(reader.disk_size(), 688);
  ASSERT_TRUE(reader.select_image(2));
  EXPECT_STREQ(reader.image_name(), "ABCDE");
}

TEST_F(ReaderTest, SeventeenthNameByteIsNeverPartOfTheName) {
  // Seventeen characters leave no terminator in the name field, so the reader has to end the name
  // after 16 by itself.
  d88::D88File& reader = open_image(ImageBuilder().name("0123456789ABCDEFG"));
  EXPECT_STREQ(reader.image_name(), "0123456789ABCDEF");
}

TEST_F(ReaderTest, BadIndexLeavesNoImageCurrent) {
  const Bytes track = filled(128, 7);
  d88::D88File& reader = open_image(
      ImageBuilder().name("X").media_type(0x10).track(1, TrackBuilder().sector(0, 1, 1, 0, track)));
  // The count is 1 here, so the two indices are one past the last image and one before the first.
  for (int index : {reader.image_count(), -1}) {
    SCOPED_TRACE(index);
    // Selected anew in each round, so that the second bad index also has a current image to clear.
    ASSERT_TRUE(reader.select_image(0));
    EXPECT_FALSE(reader.select_image(index));
    EXPECT_STREQ(reader.image_name(), "");
    EXPECT_EQ(reader.media_type(), -1);
    std::uint8_t dest[128];
    // The sector asked for exists on track 1 as C0 H1 R1 N0, so a 0 can only come from having no
    // current image.
    EXPECT_EQ(reader.read_sector(1, 0, 1, 1, 0, dest, 128), 0);
  }
}

TEST_F(ReaderTest, ClosingKeepsTheNameAndStopsReads) {
  d88::D88File& reader = open_image(
      ImageBuilder().name("KEPT").track(0, TrackBuilder().sector(0, 0, 1, 0, filled(128, 1))));
  EXPECT_TRUE(talvenrode::open_d88_file(reader, nullptr));
  EXPECT_EQ(reader.image_count(), 0);
  EXPECT_EQ(reader.media_type(), -1);
  // A failed select_image empties the name, but closing leaves it; the media type goes back to -1
  // in both.
  EXPECT_STREQ(reader.image_name(), "KEPT");
  std::uint8_t dest[128];
  EXPECT_EQ(reader.read_sector(0, 0, 0, 1, 0, dest, 128), 0);
  EXPECT_FALSE(reader.select_image(0));
}

// ---- read_sector ----------------------------------------------------------------------

/// Five records R1..R5 on track 2 (C1 H0), 256 bytes each, record r filled with r.
TrackBuilder five_sectors() {
  TrackBuilder track;
  for (int r = 1; r <= 5; ++r) track.sector(1, 0, r, 1, filled(256, static_cast<std::uint8_t>(r)));
  return track;
}

// Builds a record by hand so that each can have its own count. The head is left at its default,
// and the cases look these records up as H0.
d88test::Record record(int r, std::uint16_t count, Bytes data = filled(256, 0x55)) {
  d88test::Record rec;
  rec.c = 1;
  rec.r = static_cast<std::uint8_t>(r);
  rec.n = 1;
  rec.count = count;
  rec.data = std::move(data);
  return rec;
}

struct SectorCase {
  const char* what;
  TrackBuilder track;
  // Kept as int, so that a case can ask for what no stored byte holds, such as R 259, or offer a
  // room of -1.
  int c, h, r, n, max_len;
  int expected;  // bytes returned
};

// The rule behind the count cases: after record i, counted from 0, the walk ends if that record's
// own count is i + 1. Counts of 5 end it at i = 4. A count from 1 to i can no longer match, so the
// walk goes on past it, while a count of 0 ends it.
std::vector<SectorCase> sector_cases() {
  TrackBuilder empty_length = five_sectors();
  // The length and the data are emptied together, so the next record header follows directly and
  // the walk stays in step with the file.
  empty_length.records()[2].data_length = 0;
  empty_length.records()[2].data.clear();
  TrackBuilder first_count_zero = five_sectors();
  // A 0 in the first record hides the whole track, even R1, which is that very record.
  first_count_zero.records()[0].count = 0;
  // The sixth record does follow in the file, but the record at i = 4 says 5 and ends the walk
  // before it.
  TrackBuilder sixth_beyond_count = five_sectors().count(5).record(record(6, 5));
  // Counts 5, 1, 3: the end test cannot fire at i = 1 and fires at i = 2.
  TrackBuilder late_end = TrackBuilder()
                              .record(record(1, 5))
                              .record(record(2, 1))
                              .record(record(3, 3))
                              .record(record(4, 9));
  // Here 5 does not match at i = 0, nor 1 at i = 1, nor 9 at i = 2, so R4 at i = 3 is reached.
  TrackBuilder no_end = TrackBuilder()
                            .record(record(1, 5))
                            .record(record(2, 1))
                            .record(record(3, 9))
                            .record(record(4, 9));
  // The 9 lets the walk pass record 0, then the 0 in record 1 ends it before R3.
  TrackBuilder zero_later =
      TrackBuilder().record(record(1, 9)).record(record(2, 0)).record(record(3, 9));
  // Size code 0 stands for 128 bytes, yet the record holds 300, and all 300 must come back.
  TrackBuilder longer_than_nominal = TrackBuilder().sector(1, 0, 1, 0, filled(300, 9));
  return {
      {"the requested sector", five_sectors(), 1, 0, 3, 1, 256, 256},
      {"max_len cuts the copy", five_sectors(), 1, 0, 3, 1, 100, 100},
      {"max_len 0", five_sectors(), 1, 0, 3, 1, 0, 0},
      {"negative max_len", five_sectors(), 1, 0, 3, 1, -1, 0},
      {"data length decides, not N", longer_than_nominal, 1, 0, 1, 0, 1000, 300},
      {"data length 0", empty_length, 1, 0, 3, 1, 256, 0},
      {"first count 0 hides every sector", first_count_zero, 1, 0, 1, 1, 256, 0},
      {"ID absent", five_sectors(), 1, 0, 6, 1, 256, 0},
      {"size code differs", five_sectors(), 1, 0, 3, 2, 256, 0},
      {"ID value above 255", five_sectors(), 1, 0, 3 + 256, 1, 256, 0},
      {"walk ends at the count", sixth_beyond_count, 1, 0, 6, 1, 256, 0},
      {"count not above i ends later", late_end, 1, 0, 4, 1, 256, 0},
      {"count not above i goes on", no_end, 1, 0, 4, 1, 256, 256},
      {"a later count of 0 ends the walk", zero_later, 1, 0, 3, 1, 256, 0},
  };
}

TEST_F(ReaderTest, ReadSectorWalksTheRecords) {
  for (const SectorCase& c : sector_cases()) {
    SCOPED_TRACE(c.what);
    d88::D88File& reader = open_image(ImageBuilder().track(2, c.track));
    // No record in the table is filled with 0xEE, so a byte that still has it was not written. The
    // buffer is larger than the largest max_len, 1,000, so an overrun would land inside it and be
    // seen.
    Bytes dest(1024, 0xEE);
    EXPECT_EQ(reader.read_sector(2, c.c, c.h, c.r, c.n, dest.data(), c.max_len), c.expected);
    for (int i = c.expected; i < 1024; ++i)
      ASSERT_EQ(dest[i], 0xEE) << "written past the copy at " << i;
  }
}

TEST_F(ReaderTest, ReadSectorCopiesTheMatchingData) {
  d88::D88File& reader = open_image(ImageBuilder().track(2, five_sectors()));
  Bytes dest(256);
  ASSERT_EQ(reader.read_sector(2, 1, 0, 4, 1, dest.data(), 256), 256);
  EXPECT_EQ(dest, filled(256, 4)) << d88test::hex_dump(dest);
}

TEST_F(ReaderTest, LocateSectorFindsWhatReadSectorCopies) {
  for (const SectorCase& c : sector_cases()) {
    SCOPED_TRACE(c.what);
    const Bytes file = ImageBuilder().track(2, c.track).build();
    d88::D88File reader;
    // With a single image at offset 0, the data offset found can index the file's bytes directly.
    ASSERT_TRUE(reader.open_memory(file.data(), file.size()));
    ASSERT_TRUE(reader.select_image(0));
    const d88::SectorLocation sector = reader.locate_sector(2, {c.c, c.h, c.r, c.n});
    Bytes dest(1024, 0xEE);
    // Asks with the full room of 1,024 and not the case's max_len, so the cases with a room of 0
    // or -1 copy data here. An expected count above 0 thus means the sector is found, but a 0 does
    // not mean it is absent.
    const int got = reader.read_sector(2, c.c, c.h, c.r, c.n, dest.data(), 1024);
    if (c.expected > 0) {
      ASSERT_TRUE(sector.found());
    }
    if (!sector.found()) {
      EXPECT_EQ(got, 0);
      continue;
    }
    // Data can start no earlier than behind the 688-byte image header and one 16-byte record
    // header. This also keeps the index at - 2 inside the file.
    ASSERT_GE(sector.data_offset, 688 + 16);
    const auto at = static_cast<std::size_t>(sector.data_offset);
    EXPECT_EQ(d88::get_le16(&file[at - 2]), sector.length) << "the record's data length";
    ASSERT_EQ(got, std::min<int>(sector.length, static_cast<int>(file.size() - at)));
    const Bytes there(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at) + got);
    dest.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(dest, there) << "read\n"
                           << d88test::hex_dump(dest) << "at the location\n"
                           << d88test::hex_dump(there);
  }
}

TEST_F(ReaderTest, RefusesTracksItMustNotWalk) {
  ImageBuilder image;
  image.track(2, five_sectors());
  // The image is 688 + 5 * (16 + 256) = 2,048 bytes, so the last case sends track 2 to 2,049.
  const auto size = static_cast<std::int32_t>(image.build().size());
  struct Case {
    const char* what;
    int track;
    std::int32_t offset;  // written for track 2; 0: as built
  } cases[] = {{"track 164", 164, 0},
               {"track -1", -1, 0},
               {"absent track", 3, 0},
               {"offset past the disk size", 2, size + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changed on a copy, so that a bent offset does not carry over into the next case.
    ImageBuilder bent = image;
    if (c.offset != 0) bent.track_offset(2, c.offset);
    d88::D88File& reader = open_image(bent);
    std::uint8_t dest[256];
    EXPECT_EQ(reader.read_sector(c.track, 1, 0, 1, 1, dest, 256), 0);
    EXPECT_FALSE(reader.locate_sector(c.track, {1, 0, 1, 1}).found());
  }
}

TEST_F(ReaderTest, NegativeTrackEntryWalksFromBeforeTheImage) {
  // This image is 688 + 1,360 = 2,048 bytes, which makes the entry below -1,360. Counted from the
  // second image's base, 2,048, it leads to 688, where the first image's track 0 starts.
  const Bytes first = ImageBuilder().track(0, five_sectors()).build();
  // The second image's track 7 points back at the first image's track 0.
  const auto back = -static_cast<std::int32_t>(first.size() - 688);
  const Bytes file = d88test::concat({first, ImageBuilder().track_offset(7, back).build()});
  d88::D88File& reader = open(file);
  ASSERT_TRUE(reader.select_image(1));
  Bytes dest(256);
  EXPECT_EQ(reader.read_sector(7, 1, 0, 2, 1, dest.data(), 256), 256);
  EXPECT_EQ(dest, filled(256, 2));
}

TEST_F(ReaderTest, WalkNeverStartsBeforeTheFile) {
  // The image's base is 0, so the entry leads to file offset -16, with no earlier image to point
  // into.
  d88::D88File& reader = open_image(ImageBuilder().track(0, five_sectors()).track_offset(5, -16));
  std::uint8_t dest[256];
  EXPECT_EQ(reader.read_sector(5, 1, 0, 1, 1, dest, 256), 0);
}

TEST_F(ReaderTest, ReopenedFileIsWalkedAfresh) {
  // Walks are remembered by where they start; in the second file the same track start
  // leads to R1 one record later, so a walk remembered from the first would be wrong.
  const std::string first = (dir_.path() / "first.d88").string();
  const std::string second = (dir_.path() / "second.d88").string();
  ASSERT_TRUE(d88test::write_file(
      first,
      ImageBuilder().track(2, TrackBuilder().sector(1, 0, 1, 1, filled(256, 0x11))).build()));
  ASSERT_TRUE(d88test::write_file(second, ImageBuilder()
                                              .track(2, TrackBuilder()
                                                            .sector(1, 0, 9, 1, filled(256, 0x99))
                                                            .sector(1, 0, 1, 1, filled(256, 0x22)))
                                              .build()));
  Bytes dest(256);
  // Track 2 starts at 688 in both files. A walk kept from the first would place R1's data at 704,
  // where the second file holds the 0x99 bytes of R9.
  for (const auto& [path, value] : {std::pair{first, 0x11}, std::pair{second, 0x22}}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(talvenrode::open_d88_file(reader_, path.c_str()));
    ASSERT_TRUE(reader_.select_image(0));
    ASSERT_EQ(reader_.read_sector(2, 1, 0, 1, 1, dest.data(), 256), 256);
    EXPECT_EQ(dest, filled(256, static_cast<std::uint8_t>(value))) << d88test::hex_dump(dest);
  }
}

TEST_F(ReaderTest, FileEndingInsideTheDataGivesWhatIsThere) {
  Bytes file = ImageBuilder().track(2, five_sectors()).build();
  // Cuts into R5, the last data in the file: 256 - 56 = 200 bytes remain, though its record still
  // says 256.
  file.resize(file.size() - 56);
  d88::D88File& reader = open(file);
  ASSERT_TRUE(reader.select_image(0));
  std::uint8_t dest[256];
  EXPECT_EQ(reader.read_sector(2, 1, 0, 5, 1, dest, 256), 200);
}

TEST_F(ReaderTest, DiskLargerThanTheReadAheadWindowReadsAlike) {
  // 164 tracks of five 1024-byte sectors, each its own pattern: more than the reader
  // holds in memory at once, so these reads refill it forwards and backwards.
  ImageBuilder image;
  // The seed 8 * t + r differs for each pair, as r stays below 8, so data of a wrong track or
  // sector cannot pass for the right one by sharing its seed.
  auto contents = [](int t, int r) {
    return d88test::pattern(1024, static_cast<std::uint32_t>(8 * t + r));
  };
  for (int t = 0; t < d88::kTrackCount; ++t) {
    TrackBuilder track;
    for (int r = 1; r <= 5; ++r) track.sector(t >> 1, t & 1, r, 3, contents(t, r));
    image.track(t, track);
  }
  d88::D88File& reader = open_image(image);
  // The image takes 688 + 164 * 5 * (16 + 1,024) = 853,488 bytes. Should the window ever grow
  // beyond that, the reads would need no refill and the test would prove nothing, so it fails here
  // instead.
  ASSERT_GT(static_cast<std::size_t>(reader.disk_size()), d88::FileSource::kWindowSize);
  // Jumps between both ends of the disk, steps by one track up or down, and comes back to track 0
  // at the end.
  for (int t : {0, 163, 1, 120, 119, 60, 162, 0}) {
    for (int r : {5, 1, 3}) {
      SCOPED_TRACE("track " + std::to_string(t) + ", R" + std::to_string(r));
      Bytes dest(1024);
      ASSERT_EQ(reader.read_sector(t, t >> 1, t & 1, r, 3, dest.data(), 1024), 1024);
      EXPECT_EQ(dest, contents(t, r));
    }
  }
}

TEST_F(ReaderTest, OpenMemoryReadsAsTheFileDoes) {
  const Bytes first = ImageBuilder().name("ONE").track(0, five_sectors()).build();
  // Track 7 points 1,360 bytes back from this image's base at 2,048, to the first image's track 0,
  // so reads from memory have to leave the selected image too.
  ImageBuilder second_image;
  second_image.name("TWO")
      .track(3, five_sectors())
      .track_offset(7, -static_cast<std::int32_t>(first.size() - 688));
  Bytes file = d88test::concat({first, second_image.build()});
  file.resize(file.size() - 56);  // R5 of track 3 is cut short
  // The reads take in a room larger than the sector, an absent ID, absent tracks, the cut sector
  // with its 256 - 56 = 200 bytes, and image 2, which does not exist.
  const struct {
    int image, track, c, h, r, n, max_len;
    int expected;
  } reads[] = {
      {0, 0, 1, 0, 2, 1, 256, 256}, {0, 0, 1, 0, 5, 1, 300, 256}, {0, 0, 1, 0, 6, 1, 256, 0},
      {0, 1, 1, 0, 1, 1, 256, 0},   {1, 3, 1, 0, 5, 1, 256, 200}, {1, 3, 1, 0, 1, 1, 10, 10},
      {1, 7, 1, 0, 4, 1, 256, 256}, {1, 0, 1, 0, 2, 1, 256, 0},   {2, 0, 1, 0, 1, 1, 256, 0},
  };
  d88::D88File& from_file = open(file);
  d88::D88File from_memory;
  ASSERT_TRUE(from_memory.open_memory(file.data(), file.size()));
  ASSERT_EQ(from_memory.image_count(), 2);
  EXPECT_EQ(from_memory.image_offset(1), from_file.image_offset(1));
  for (const auto& read : reads) {
    SCOPED_TRACE("image " + std::to_string(read.image) + ", track " + std::to_string(read.track) +
                 ", R" + std::to_string(read.r));
    // The two results are compared with each other and not with true, since image 2 has to be
    // refused by both.
    EXPECT_EQ(from_memory.select_image(read.image), from_file.select_image(read.image));
    EXPECT_STREQ(from_memory.image_name(), from_file.image_name());
    Bytes got(512, 0xEE);
    // Both buffers start out alike and are compared whole, so a write past the copy in one of them
    // shows as a difference.
    Bytes want(512, 0xEE);
    EXPECT_EQ(from_memory.read_sector(read.track, read.c, read.h, read.r, read.n, got.data(),
                                      read.max_len),
              read.expected);
    from_file.read_sector(read.track, read.c, read.h, read.r, read.n, want.data(), read.max_len);
    EXPECT_EQ(got, want) << "from memory\n"
                         << d88test::hex_dump(got) << "from the file\n"
                         << d88test::hex_dump(want);
  }
  EXPECT_EQ(from_memory.error(), 0);
  // Equal totals show that the source of the bytes changes nothing in how many records are walked
  // for the same reads.
  EXPECT_EQ(from_memory.records_walked(), from_file.records_walked());
}

// ---- Bounded walks --------------------------------------------------------------------

constexpr std::uint64_t kWalkBound = 65535;

TEST_F(ReaderTest, WalkBombCostsOneBoundedWalkPerTrack) {
  // Every read the extraction makes of every track, on tracks that no count ends.
  d88test::WalkBomb bomb;
  bomb.images = 2;
  bomb.tracks = 8;
  d88::D88File& reader = open(bomb.build());
  // Walks of their own; shared walks are held to these in shared_walks_test.cpp.
  reader.share_walks_after(std::numeric_limits<std::uint64_t>::max());
  ASSERT_EQ(reader.image_count(), bomb.images);
  std::uint8_t dest[1024];
  for (int image = 0; image < bomb.images; ++image) {
    ASSERT_TRUE(reader.select_image(image));
    for (int t = 0; t < bomb.tracks; ++t) {
      // The five IDs differ in R alone, so one walk has to answer them all; a walk for each read
      // would cost five times the bound.
      for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(reader.read_sector(t, t >> 1, t & 1, r, 3, dest, 1024), 0);
    }
  }
  // 2 images * 8 tracks * 65,535 = 1,048,560 records.
  EXPECT_EQ(reader.records_walked(),
            static_cast<std::uint64_t>(bomb.images * bomb.tracks) * kWalkBound);
}

TEST_F(ReaderTest, AlternatingReadsOnTwoTracksWalkEachOnce) {
  // Tracks 4 and 5 start 2,898 records apart in one run of 4,000 that ends in the sector
  // both ask for. The walk table this reader once had kept walks in slots chosen by a
  // hash of the start and the ID, and put these two reads into one slot, so that each
  // read pushed out the other's walk and walked again.
  TrackBuilder run;
  for (int i = 0; i < 4000; ++i) run.sector(0xFF, 0xFF, 0xFF, 0xFF, {});
  // Records without data take 16 bytes, so track 5 begins at 688 + 46,368 = 47,056. A count of
  // 0xFFFF cannot match within 4,000 records, so both walks get through to the last sector.
  run.count(0xFFFF).sector(2, 0, 1, 3, {0x5A});
  d88::D88File& reader = open_image(ImageBuilder().track(4, run).track_offset(5, 688 + 16 * 2898));
  for (int i = 0; i < 512; ++i) {
    std::uint8_t byte = 0;
    ASSERT_EQ(reader.read_sector(4 + i % 2, 2, 0, 1, 3, &byte, 1), 1) << i;
    ASSERT_EQ(byte, 0x5A) << i;
  }
  // 4,001 + 1,103 = 5,104 records for all 512 reads: each track walks up to the shared sector
  // once, and later reads add nothing.
  EXPECT_EQ(reader.records_walked(), 4001u + (4001u - 2898u));
}

TEST_F(ReaderTest, ReadsOfThreeGroupsOnATrackStayExact) {
  // Groups (C, H, N) = (1, 0, 1), (1, 1, 1) and (1, 0, 2), records interleaved, each
  // record's data its ID. Two groups are kept a track: the third pushes out the older.
  const int groups[3][3] = {{1, 0, 1}, {1, 1, 1}, {1, 0, 2}};
  TrackBuilder track;
  for (int r = 1; r <= 5; ++r) {
    for (const auto& g : groups) {
      track.sector(g[0], g[1], r, g[2],
                   {std::uint8_t(g[0]), std::uint8_t(g[1]), std::uint8_t(r), std::uint8_t(g[2])});
    }
  }
  d88::D88File& reader = open_image(ImageBuilder().track(2, track));
  const int order[] = {0, 1, 0, 1, 2, 1, 0};  // walks: 0, 1, then 2 and 0 again
  for (const int g : order) {
    // R5 is read first although it is stored last, so a reader that merely carried on from its
    // last match would miss R4 to R1.
    for (int r = 5; r >= 1; --r) {
      SCOPED_TRACE("group " + std::to_string(g) + ", R" + std::to_string(r));
      Bytes dest(4, 0);
      ASSERT_EQ(reader.read_sector(2, groups[g][0], groups[g][1], r, groups[g][2], dest.data(), 4),
                4);
      EXPECT_EQ(dest, (Bytes{std::uint8_t(groups[g][0]), std::uint8_t(groups[g][1]),
                             std::uint8_t(r), std::uint8_t(groups[g][2])}));
    }
  }
  // Four walks of 5 * 3 = 15 records: for the first 0, the first 1, the 2, which pushes out 0, and
  // the last 0. The 1 after the 2 is still kept and costs nothing.
  EXPECT_EQ(reader.records_walked(), 4u * 15u);
}

TEST_F(ReaderTest, WalksStopAfter65535Records) {
  // Record 0's count ends a walk only at its 32,768th record, which says 1; nothing ends
  // this track but the bound, which leaves out the last record.
  TrackBuilder track;
  // 65,534 fillers with R 255 and no data put R1 in place 65,535 and R2 in place 65,536.
  for (std::uint64_t i = 0; i < kWalkBound - 1; ++i) track.record(record(0xFF, 1, {}));
  // A count of 1 in record 0 would end the walk at once, as i + 1 is 1 there. In the later fillers
  // the same 1 is no longer above i and cannot match.
  track.records()[0].count = 0x8000;
  track.record(record(1, 1, {0x11})).record(record(2, 1, {0x22}));
  d88::D88File& reader = open_image(ImageBuilder().track(2, track));
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.read_sector(2, 1, 0, 1, 1, &byte, 1), 1) << "the 65,535th record";
  EXPECT_EQ(byte, 0x11);
  EXPECT_EQ(reader.read_sector(2, 1, 0, 2, 1, &byte, 1), 0) << "the 65,536th record";
  // Both reads ask for C1 H0 N1, so even the one that found nothing was answered from the first
  // walk.
  EXPECT_EQ(reader.records_walked(), kWalkBound);

  // Has room for one ID more than the bound, so that the bound and not the buffer ends the list.
  std::vector<std::uint8_t> ids(4 * (kWalkBound + 1));
  ASSERT_EQ(reader.list_sector_ids(2, ids.data(), static_cast<int>(ids.size())), 4 * kWalkBound);
  EXPECT_EQ(ids[4 * (kWalkBound - 1) + 2], 1) << "the last ID listed is the 65,535th record's";
}

// ---- read_sectors ---------------------------------------------------------------------

/// Tracks 4..6 of a disk laid out like the game's: R1..R5 of 1024 bytes, C = t >> 1,
/// H = t & 1, each sector filled with 16 * t + r.
ImageBuilder game_like_tracks() {
  ImageBuilder image;
  for (int t = 4; t <= 6; ++t) {
    TrackBuilder track;
    for (int r = 1; r <= 5; ++r)
      track.sector(t >> 1, t & 1, r, 3, filled(1024, static_cast<std::uint8_t>(16 * t + r)));
    image.track(t, track);
  }
  return image;
}

/// Expected bytes: whole sectors (track, r) in order, then `tail` bytes of the next.
Bytes sectors(std::vector<std::pair<int, int>> ids, std::size_t tail = 0) {
  Bytes out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The tail applies to the last pair listed: three pairs with a tail of 512 give 2 * 1,024 +
    // 512 = 2,560 bytes.
    const std::size_t count = i + 1 == ids.size() && tail != 0 ? tail : 1024;
    const Bytes part = filled(count, static_cast<std::uint8_t>(16 * ids[i].first + ids[i].second));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

struct RunCase {
  const char* what;
  // The total is a number of bytes, not of sectors, and need not be a multiple of the sector size.
  int track, c, h, r, total;
  int expected;
  Bytes contents;  // what dest holds up to the amount returned
};

// After the last R of the range, the run goes on with the first R of the next track and the ID
// that belongs to it: track 4 (C2 H0), track 5 (C2 H1), track 6 (C3 H0). At a sector that is not
// found it ends and returns the bytes so far.
TEST_F(ReaderTest, ReadSectorsRunsAcrossTracks) {
  const RunCase cases[] = {
      {"on to the other head", 4, 2, 0, 4, 4096, 4096, sectors({{4, 4}, {4, 5}, {5, 1}, {5, 2}})},
      {"on to the next cylinder", 5, 2, 1, 5, 2048, 2048, sectors({{5, 5}, {6, 1}})},
      {"two and a half sectors", 4, 2, 0, 1, 2560, 2560, sectors({{4, 1}, {4, 2}, {4, 3}}, 512)},
      {"stops at a missing track", 6, 3, 0, 5, 4096, 1024, sectors({{6, 5}})},
      {"total 0", 4, 2, 0, 1, 0, 0, {}},
      {"ID not in step with the track", 4, 2, 1, 1, 1024, 0, {}},
  };
  d88::D88File& reader = open_image(game_like_tracks());
  // With the range of a fresh reader, which ends at 16, the run would look for R6 after R5 instead
  // of changing tracks.
  reader.set_sector_range(1, 5);
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dest(8192, 0);
    ASSERT_EQ(reader.read_sectors(c.track, c.c, c.h, c.r, 3, dest.data(), c.total), c.expected);
    dest.resize(static_cast<std::size_t>(c.expected));
    EXPECT_EQ(dest, c.contents) << "got\n"
                                << d88test::hex_dump(dest) << "expected\n"
                                << d88test::hex_dump(c.contents);
  }
}

TEST_F(ReaderTest, RunStartingAboveTheRangeStaysOnItsTrack) {
  TrackBuilder track;
  for (int r = 1; r <= 8; ++r) track.sector(2, 0, r, 0, filled(128, static_cast<std::uint8_t>(r)));
  // Track 5 has a matching R1 ready, so a run that did cross over would return more than track 4
  // holds.
  d88::D88File& reader = open_image(ImageBuilder().track(4, track).track(
      5, TrackBuilder().sector(2, 1, 1, 0, filled(128, 0x51))));
  reader.set_sector_range(1, 5);
  Bytes dest(1024, 0);
  // Counting up from 6 never meets 5, the end of the range, so the run takes R6, R7 and R8 and
  // stops at the absent R9 with 384 of the 1,024 bytes.
  EXPECT_EQ(reader.read_sectors(4, 2, 0, 6, 0, dest.data(), 1024), 3 * 128);
  EXPECT_EQ(dest[0], 6);
  EXPECT_EQ(dest[2 * 128], 8);
}

TEST_F(ReaderTest, ShortSectorEndsTheRunUncounted) {
  ImageBuilder image = game_like_tracks();
  image.track_at(4).records()[2].data.resize(1000);  // R3
  d88::D88File& reader = open_image(image);
  reader.set_sector_range(1, 5);
  Bytes dest(4096, 0);
  // R1 and R2 make 2,048 bytes. R3 gives 1,000 of the 1,024 that its size code calls for, which
  // ends the run and leaves R3 out of the total.
  EXPECT_EQ(reader.read_sectors(4, 2, 0, 1, 3, dest.data(), 4096), 2048);
  EXPECT_EQ(dest[2048 + 999], 16 * 4 + 3) << "the short sector's bytes still arrive";
}

TEST_F(ReaderTest, ReadSectorsRefusesBadSizeCodes) {
  d88::D88File& reader = open_image(game_like_tracks());
  std::uint8_t dest[1024];
  // A size code n stands for 128 << n bytes. A shift by -1 is undefined, and from 24 on the
  // result, 2,147,483,648 or more, no longer fits a signed 32-bit integer.
  for (int n : {-1, 24, 31}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(reader.read_sectors(4, 2, 0, 1, n, dest, 1024), 0);
  }
}

// ---- list_sector_ids ------------------------------------------------------------------

namespace listing {

/// Sixteen records stored interleaved (R = 1, 9, 2, 10, ...), with IDs C2 H1 Rr N1.
TrackBuilder interleaved_track() {
  TrackBuilder track;
  // Even i gives 1 + i / 2 and odd i gives 9 + i / 2: i = 3 is R10, i = 14 is R8 and i = 15 is
  // R16.
  for (int i = 0; i < 16; ++i)
    track.sector(2, 1, i % 2 == 0 ? 1 + i / 2 : 9 + i / 2, 1, filled(256, 0));
  return track;
}

// The list expected for the first count records: four bytes each, in the order C, H, R, N, as
// stored and not sorted by R.
Bytes ids_of(const TrackBuilder& track, std::size_t count) {
  Bytes ids;
  for (std::size_t i = 0; i < count; ++i) {
    const d88test::Record& r = track.records()[i];
    ids.insert(ids.end(), {r.c, r.h, r.r, r.n});
  }
  return ids;
}

TEST_F(ReaderTest, ListSectorIdsInStorageOrder) {
  const TrackBuilder track = interleaved_track();
  // A listing does not end at a count of 0, where read_sector does. The data lengths 512, 0 and 3
  // lead it from record to record until the file ends.
  TrackBuilder counts_zero = TrackBuilder()
                                 .sector(0, 0, 7, 2, filled(512, 0))
                                 .sector(0, 0, 8, 2, {})
                                 .sector(0, 0, 9, 2, filled(3, 0))
                                 .count(0);
  const struct {
    const char* what;
    TrackBuilder track;
    int list_track, dest_len;
    Bytes expected;
  } cases[] = {
      {"the whole track", track, 5, 256, ids_of(track, 16)},
      {"room for five", track, 5, 20, ids_of(track, 5)},
      {"whole entries only", track, 5, 6, ids_of(track, 1)},
      {"no room", track, 5, 0, {}},
      {"negative room", track, 5, -4, {}},
      {"absent track", track, 4, 256, {}},
      {"counts of 0 go on to the end of the file", counts_zero, 5, 256, ids_of(counts_zero, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88::D88File& reader = open_image(ImageBuilder().track(5, c.track));
    Bytes dest(256, 0xEE);
    const int written = reader.list_sector_ids(c.list_track, dest.data(), c.dest_len);
    ASSERT_EQ(written, static_cast<int>(c.expected.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + written), c.expected) << d88test::hex_dump(dest);
    // The longest list is 16 * 4 = 64 bytes, so this index stays inside the 256-byte buffer.
    EXPECT_EQ(dest[static_cast<std::size_t>(written)], 0xEE) << "written past the list";
  }
}

}  // namespace listing

}  // namespace
