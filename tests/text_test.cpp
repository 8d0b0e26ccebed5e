// Tests of the text library: the CP932 table against the C library's converter, decoding
// and encoding with and without tables, the table and script readers, which runs are
// taken for text, and the dump and insert of text on disks built in memory.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include "d88/d88_file.h"
#include "testing/image_builder.h"
#include "tests/text_fixture.h"
#include "text/codec.h"
#include "text/cp932.h"
#include "text/runs.h"
#include "text/script.h"
#include "text/table.h"
#include "text/text_commands.h"
#include "text/utf8.h"

namespace {

using d88test::Bytes;
using namespace talvenrode::text;
using namespace text_fixture;

// Gives a failing case's trace the character itself instead of a bare code point.
std::string utf8(char32_t c) {
  std::string text;
  append_utf8(text, c);
  return text;
}

// ---- The CP932 table --------------------------------------------------------------------

#if !defined(_WIN32)
/// What glibc's CP932 converter decodes `bytes` to, or kNoCharacter.
char32_t iconv_decoded(iconv_t decoder, const Bytes& bytes) {
  // iconv takes a pointer to non-const input, so the code is copied here. The callers pass one or
  // two bytes, and the copy relies on that: its length is bytes.size().
  char in[2];
  std::memcpy(in, bytes.data(), bytes.size());
  char out[16];
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = bytes.size();
  std::size_t out_left = sizeof out;
  // A call with null buffers puts the converter back in its initial state. The same decoder serves
  // thousands of codes, many of them undefined, and a failed one must not colour the next.
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  // iconv returns -1 for an invalid or incomplete code and moves out_at past what it wrote. One
  // UTF-32 character is four bytes, so any other length means the code did not give exactly one
  // character.
  if (iconv(decoder, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      out_at - out != 4) {
    return kNoCharacter;
  }
  std::uint32_t c = 0;
  // The converter is opened for UTF-32LE, so on a little-endian host these four bytes are already
  // the value. A host of the other byte order would read them reversed.
  std::memcpy(&c, out, 4);
  return c;
}

// Asks the table's own cp932_lead which bytes begin a pair, then compares the rest as single bytes
// and the leads with their trail bytes. Undefined codes are compared too: both sides must then
// give kNoCharacter.
TEST(Cp932, DecodesAsTheCLibraryDoesOnEveryCode) {
  const iconv_t decoder = iconv_open("UTF-32LE", "CP932");
  // iconv_open reports failure as -1 cast to its handle type, not as a null handle. A C library
  // without this converter skips the test instead of failing it.
  if (decoder == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no CP932";
  int compared = 0;
  for (int lead = 0; lead < 256; ++lead) {
    const auto l = static_cast<std::uint8_t>(lead);
    if (!cp932_lead(l)) {
      SCOPED_TRACE(lead);
      EXPECT_EQ(cp932_single(l), iconv_decoded(decoder, {l}));
      ++compared;
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F lies inside the range of trail bytes but is not one in Shift_JIS, which leaves 189 -
      // 1 = 188 trails for a lead.
      if (trail == 0x7F) continue;
      const auto t = static_cast<std::uint8_t>(trail);
      SCOPED_TRACE(lead * 256 + trail);
      EXPECT_EQ(cp932_double(l, t), iconv_decoded(decoder, {l, t}));
      ++compared;
    }
  }
  iconv_close(decoder);
  // 60 lead bytes leave 256 - 60 = 196 single ones, and each lead has 188 trails: 196 + 11,280 =
  // 11,476 comparisons. The count catches a cp932_lead that takes too many or too few bytes for
  // leads, which the comparisons alone might not show clearly.
  EXPECT_EQ(compared, 196 + 60 * 188);
}
#endif

TEST(Cp932, EveryCharacterEncodesToACodeThatDecodesToIt) {
  int characters = 0;
  // The two loops also run over values that are no lead or trail byte, such as 0xA0 and 0x7F. The
  // test for kNoCharacter picks out the codes that count.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char32_t c =
          cp932_double(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
      if (c == kNoCharacter) continue;
      ++characters;
      std::uint8_t code[2];
      // The code that comes back may differ from the one decoded, since some characters have two:
      // 0x879A and 0x81E6 both stand for ∵. So the check below decodes the new code again and
      // compares characters, not codes.
      ASSERT_EQ(cp932_encode(c, code), 2) << lead * 256 + trail;
      EXPECT_EQ(cp932_double(code[0], code[1]), c) << lead * 256 + trail;
    }
  }
  // Without a floor the test would pass on a table that decodes nothing, as the loop would skip
  // every code.
  EXPECT_GT(characters, 7000);
}

// The cases cover single bytes, characters that share a code (U+FF5E and U+301C both give 0x8160),
// characters for which one of several codes must be chosen, and two that have no code at all.
TEST(Cp932, EncodesAsWindowsWritesAndTakesBothFormsOfACode) {
  const struct {
    char32_t character;
    int code;  // -1: none
  } cases[] = {
      {U'A', 0x41},    {0xFF71, 0xB1},  {U'あ', 0x82A0}, {U'～', 0x8160},
      {U'〜', 0x8160}, {U'−', 0x817C},  {U'∵', 0x81E6},  {U'Ⅰ', 0x8754},
      {U'ⅰ', 0xFA40},  {U'纊', 0xFA5C}, {U'☃', -1},      {0x80, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.character));
    std::uint8_t code[2];
    const int length = cp932_encode(c.character, code);
    // A character with no code gives the length 0, and then the buffer holds nothing to compare.
    if (c.code < 0) {
      EXPECT_EQ(length, 0);
      continue;
    }
    ASSERT_GT(length, 0);
    // Two bytes are joined with the lead byte high: 0x82 and 0xA0 make 0x82A0. A single byte is
    // compared as it is, so the expected 0x41 also asserts a length of one.
    EXPECT_EQ(length == 1 ? code[0] : code[0] << 8 | code[1], c.code);
  }
}

// ---- Decoding and encoding --------------------------------------------------------------

/// The tables the cases use: a kana table with entries of one to three bytes, a second
/// that defines again what the first does, and a line end and end token.
const char kKanaTable[] =
    "# kana\n"
    "10=ゆ\r\n"
    "11=き\n"
    "1011=ゆき\n"  // overlaps 10 and 11: the longer sequence decodes first
    "121314=ゆきのしろ\n"
    "20= \n"
    "3C=<\n"
    "F0=<wait>\n"
    "*FE\n"
    "*FD=<br>\n"
    "/FF\n";
const char kSecondTable[] =
    "10=X\n"  // the first table wins
    "30=の\n";

// The tables keep the order of the texts, which matters to the codec: where two define the same
// bytes, the earlier one wins.
std::vector<Table> tables_of(const std::vector<std::string>& texts) {
  std::vector<Table> tables(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot stand in a function that returns one.
    TableError error;
    EXPECT_TRUE(read_table(texts[i], tables[i], error)) << error.line << ": " << error.what;
  }
  return tables;
}

// Each case is checked in both directions, so its text must be the exact form the renderer writes
// and must also encode back to the same bytes. In the case of mixed entry lengths, 11 gives き, 10
// 11 gives ゆき by the two-byte entry, and 12 13 14 gives ゆきのしろ, which joined is きゆきゆきのしろ.
TEST(TextCodec, RunsDecodeToTheirScriptTextAndEncodeBack) {
  const struct {
    const char* name;
    bool table;
    Bytes bytes;
    std::string text;
  } cases[] = {
      // 雪が (a kanji, a hiragana)
      {"double-byte", false, sjis("\x90\xE1\x82\xAA"), "雪が"},
      {"half-width katakana", false, {0xB6, 0xC0, 0xB6, 0xC5}, "ｶﾀｶﾅ"},
      {"ASCII, with a literal <", false, bytes_of("HP<10 "), "HP<<10<$20>"},
      {"a line end within a run", false, sjis("\x82\xA0\x0D\x0A\x82\xA2"), "あ<$0D><$0A>\nい"},
      {"a lone CR breaks the line too", false, sjis("\x82\xA0\x0D\x82\xA2"), "あ<$0D>\nい"},
      {"entries of one, two and three bytes",
       true,
       {0x11, 0x10, 0x11, 0x12, 0x13, 0x14},
       "きゆきゆきのしろ"},
      {"the first table's entry wins, the second's fills in", true, {0x10, 0x30}, "ゆの"},
      {"a literal < and a named control code", true, {0x3C, 0xF0}, "<<<wait>"},
      {"line ends, named and not", true, {0x10, 0xFE, 0x11, 0xFD, 0x10}, "ゆ<$FE>\nき<br>\nゆ"},
  };
  const std::unique_ptr<Codec> shift_jis = shift_jis_codec();
  const std::vector<Table> tables = tables_of({kKanaTable, kSecondTable});
  const std::unique_ptr<Codec> table = table_codec(tables);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Codec& codec = c.table ? *table : *shift_jis;
    EXPECT_EQ(render(codec, c.bytes.data(), c.bytes.size()), c.text);
    Bytes encoded;
    EXPECT_EQ(encode(codec, c.text, encoded).kind, EncodeFault::kNone);
    EXPECT_EQ(encoded, c.bytes) << d88test::hex_dump(encoded);
  }
}

TEST(TextCodec, EncodesTheLongestTextFirstAndNamesWhatItCannot) {
  const struct {
    const char* name;
    bool table;
    std::string text;
    Bytes bytes;
    EncodeFault::Kind fault;
    // A byte offset into the UTF-8 text, not a count of characters: in "ゆあ" the fault is at 3,
    // because ゆ takes three bytes. For an escape it is the offset of its "<". Cases without a
    // fault leave it unused.
    std::size_t at;
  } cases[] = {
      {"the longest entry's text",
       true,
       "ゆきのしろゆき",
       {0x12, 0x13, 0x14, 0x10, 0x11},
       EncodeFault::kNone,
       0},
      {"escapes of any bytes, line breaks of none",
       true,
       "<$0102>\n<$ff>",
       {0x01, 0x02, 0xFF},
       EncodeFault::kNone,
       0},
      {"U+301C as 0x8160", false, "〜～", {0x81, 0x60, 0x81, 0x60}, EncodeFault::kNone, 0},
      {"a character no table has", true, "ゆあ", {}, EncodeFault::kCharacter, 3},
      {"one Shift_JIS has not", false, "A☃", {}, EncodeFault::kCharacter, 1},
      {"an escape with no end", false, "A<$0D", {}, EncodeFault::kEscape, 1},
      {"an escape of no bytes", false, "<$>", {}, EncodeFault::kEscape, 0},
  };
  const std::unique_ptr<Codec> shift_jis = shift_jis_codec();
  const std::vector<Table> tables = tables_of({kKanaTable});
  const std::unique_ptr<Codec> table = table_codec(tables);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes encoded;
    const EncodeFault fault = encode(c.table ? *table : *shift_jis, c.text, encoded);
    EXPECT_EQ(fault.kind, c.fault);
    if (c.fault == EncodeFault::kNone) {
      EXPECT_EQ(encoded, c.bytes);
    } else {
      // After a fault only its kind and place are compared; what the output holds by then is not
      // part of the test.
      EXPECT_EQ(fault.at, c.at);
    }
  }
}

// ---- The table reader -------------------------------------------------------------------

TEST(TableFile, RefusesWhatItDoesNotReadNamingTheLine) {
  const struct {
    std::string text;
    int line;
    std::string what;
  } cases[] = {
      {"10=a\n!11=kanji\n", 2, "table switching (!) is not read"},
      {"$10=<name>,2\n", 1, "linked entries ($) are not read"},
      {"@kana\n", 1, "table names (@) are not read"},
      {"\n# c\nzz=a\n", 3, "it is no entry (HEX=text, /HEX, *HEX) nor a comment (#)"},
      {"1=a\n", 1, "\"1\" is not one to three bytes in hexadecimal (82A0)"},
      {"01020304=a\n", 1, "\"01020304\" is not one to three bytes in hexadecimal (82A0)"},
      {"1G=a\n", 1, "\"1G\" is not one to three bytes in hexadecimal (82A0)"},
      {"10=\n", 1, "the entry of 10 gives no text"},
      {"10=\xFF\n", 1, "its text is not UTF-8"},
      {"10=a\r\n# again\n10=b\n", 3, "its bytes are defined already, on line 1"},
      {"/FF\n*ff\n", 2, "its bytes are defined already, on line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Table table;
    TableError error;
    ASSERT_FALSE(read_table(c.text, table, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.what, c.what);
  }
}

// The text opens with the UTF-8 byte order mark. Were it not skipped, the first line would not
// begin with # and would be refused as neither an entry nor a comment.
TEST(TableFile, ReadsEntriesEndTokensAndLineEnds) {
  Table table;
  TableError error;
  ASSERT_TRUE(
      read_table("\xEF\xBB\xBF# a comment\r\n\r\n8140=　\n/FF=<end>\n*0A\n20= \n", table, error));
  ASSERT_EQ(table.entries.size(), 4u);
  EXPECT_EQ(table.entries[0].bytes, (Bytes{0x81, 0x40}));
  EXPECT_EQ(table.entries[0].text, "　");
  EXPECT_EQ(table.entries[0].line, 3);
  EXPECT_EQ(table.entries[1].kind, TableEntryKind::kEnd);
  EXPECT_EQ(table.entries[2].kind, TableEntryKind::kLineEnd);
  // The space after the = is the entry's whole text. A reader that trimmed its lines would find
  // this entry empty and refuse it.
  EXPECT_EQ(table.entries[3].text, " ");
}

// ---- The script -------------------------------------------------------------------------

TEST(Script, ReadsWhatItWrites) {
  std::vector<TextEntry> entries(2);
  entries[0] = {"000/FILE0000", 0x1A0, 24, {0x00}, 0x1A2B3C4D, "あ<$0D><$0A>\nい", 0};
  // An empty end mark is written as end=none. The text starts with <<, the script's form of a
  // literal <, so its line is not mistaken for the line of an entry although it holds "<@".
  entries[1] = {"001/FILE1001", 0, 3, {}, 0xFFFFFFFF, "<<@ not an entry", 0};
  const std::string script = write_script(entries);
  // The newline in the first text becomes a real line of the script. The blank line before the
  // next entry is a separator: reading it back must not add a newline to the text, which the
  // comparison below checks.
  EXPECT_EQ(script,
            "<@ talvenrode text 1>\n"
            "\n"
            "<@ 000/FILE0000 0x01A0 budget=24 end=00 crc32=1A2B3C4D>\n"
            "あ<$0D><$0A>\n"
            "い\n"
            "\n"
            "<@ 001/FILE1001 0x0000 budget=3 end=none crc32=FFFFFFFF>\n"
            "<<@ not an entry\n");
  std::vector<TextEntry> read;
  ScriptError error;
  ASSERT_TRUE(read_script(script, read, error)) << error.line << ": " << error.what;
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].path, entries[i].path);
    EXPECT_EQ(read[i].offset, entries[i].offset);
    EXPECT_EQ(read[i].budget, entries[i].budget);
    EXPECT_EQ(read[i].end, entries[i].end);
    EXPECT_EQ(read[i].crc32, entries[i].crc32);
    EXPECT_EQ(read[i].text, entries[i].text);
  }
  EXPECT_EQ(read[1].line, 7);
  int line = 0;
  int column = 0;
  place_in_script(read[0], std::string("あ<$0D><$0A>\n").size() + 0, line, column);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(column, 1);
}

// Found by fuzzing: CRs that an editor leaves at a line's end are dropped, all of them, so
// that the script written again reads the same; one before "<@" keeps its line text.
TEST(Script, DropsTheCrsAtALinesEnd) {
  std::vector<TextEntry> read;
  ScriptError error;
  ASSERT_TRUE(
      read_script("<@ talvenrode text 1>\r\n<@ 000/FILE0000 0x0000 budget=1 end=none "
                  "crc32=00000000>\r\nx\r\r\r\n\r<@ y\n",
                  read, error));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, "x\n\r<@ y");
  std::vector<TextEntry> again;
  // The second line must be written with its CR still in front. Without it the line would begin
  // with <@ and be read as an entry's line.
  ASSERT_TRUE(read_script(write_script(read), again, error));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, read[0].text);
}

TEST(Script, RefusesWhatIsNoScriptNamingTheLine) {
  const std::string first = "<@ talvenrode text 1>\n";
  const struct {
    std::string text;
    int line;
    std::string what;
  } cases[] = {
      {"", 1, "it is empty; a script begins with <@ talvenrode text 1>"},
      {"10=a\n", 1, "it does not begin with <@ talvenrode text 1>, as a script of text dump does"},
      {first + "text\n", 2, "text comes before the first entry's line"},
      {first + "<@ 000/FILE0000 0x0000 budget=2>\n", 2,
       "an entry's line is <@ PATH 0xOFFSET budget=BYTES end=HEX|none crc32=HEX>"},
      {first + "<@ 000/FILE0000 0x10000 budget=2 end=00 crc32=00000000>\n", 2,
       "its offset 0x10000 is not 0x0000..0xFFFF"},
      {first + "<@ 000/FILE0000 0x0000 budget=0 end=00 crc32=00000000>\n", 2,
       "its budget 0 is not 1..65535 bytes"},
      {first + "<@ 000/FILE0000 0x0000 budget=1 end=0000 crc32=00000000>\n", 2,
       "its end mark is longer than its budget"},
      {first + "<@ 000/FILE0000 0x0000 budget=2 end=0 crc32=00000000>\n", 2,
       "its end 0 is neither none nor one to three bytes in hexadecimal"},
      {first + "<@ 000/FILE0000 0x0000 budget=2 end=00 crc32=123>\n", 2,
       "its crc32 123 is not 8 hexadecimal digits"},
      {first + "\n<@ 000/FILE0000 0x0000 budget=2 end=00 crc32=00000000>\n\xE3\x81\n", 4,
       "it is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TextEntry> entries;
    ScriptError error;
    ASSERT_FALSE(read_script(c.text, entries, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.what, c.what);
  }
}

// ---- Which runs are text ----------------------------------------------------------------

TEST(TextRuns, ShortOrSparseRunsAreNoText) {
  const struct {
    const char* name;
    Bytes bytes;
    // The katakana cases mark the limit from both sides. Eleven bytes, the space among them, give
    // no run; one more gives one; and the same twelve with an A in place of the space give none.
    // In the mostly ASCII case four characters of ten are double-byte.
    std::size_t runs;
  } cases[] = {
      {"ASCII alone", bytes_of("HELLO, WORLD"), 0},
      // あいう: three characters, one fewer than --min's default
      {"too short", sjis("\x82\xA0\x82\xA2\x82\xA4"), 0},
      // あいうえ
      {"four kana", sjis("\x82\xA0\x82\xA2\x82\xA4\x82\xA6"), 1},
      // 北の塔へ, then ASCII: fewer than three quarters of it double-byte
      {"mostly ASCII", sjis("\x96k\x82\xCC\x93\x83\x82\xD6 ABCDE"), 0},
      // 魔王城塔: kanji alone, no kana
      {"kanji alone", sjis("\x96\x82\x89\xA4\x8F\xE9\x93\x83"), 0},
      {"katakana alone, eleven",
       {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x20, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA},
       0},
      {"katakana alone, twelve",
       {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x20, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB},
       1},
      {"katakana with a letter",
       {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 'A', 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB},
       0},
  };
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_runs(*codec, c.bytes.data(), c.bytes.size(), kDefaultMin).size(), c.runs);
  }
}

// The figure the README gives: how many runs the default rule takes for text in 16 MiB of
// a seeded generator's bytes, looked through in files of 65,535 bytes.
TEST(TextRuns, TakesAboutOneRunAMebibyteOfRandomBytes) {
  // The C++ standard fixes the sequence mt19937 gives for a seed, so the exact count below can be
  // expected with any standard library.
  std::mt19937 random(1);
  Bytes bytes(16u << 20);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  std::size_t runs = 0;
  // 16 MiB is 256 pieces of 65,535 bytes and a last one of 256 bytes, hence the min. The pieces
  // are searched separately, so a run that crosses from one to the next is not seen whole.
  for (std::size_t at = 0; at < bytes.size(); at += 65535) {
    runs += find_runs(*codec, bytes.data() + at, std::min<std::size_t>(65535, bytes.size() - at),
                      kDefaultMin)
                .size();
  }
  // 18 runs in 16 MiB is about 1.1 in a mebibyte. An exact count makes the test fail on any change
  // of the rules, or of kDefaultMin, that adds or loses runs here; the README's figure then needs
  // the same change.
  EXPECT_EQ(runs, 18u);
}

// ---- Dump and insert on a disk ----------------------------------------------------------

TEST(TextDump, FindsExactlyTheStringsPlacedAmongBytesOfNoText) {
  const Bytes d88 = text_disk().build();
  d88::D88File file;
  ASSERT_TRUE(file.open_memory(d88.data(), d88.size()));
  // The bytes between the strings hold no run: the file with every string's bytes 0xFF.
  Bytes blank = text_file();
  for (const PlacedString& s : kStrings) {
    // The + 1 also covers the byte after the string, its 0x00 or 0x80. The bytes on either side of
    // that are 0xFF already, put there by text_file().
    std::fill_n(blank.begin() + s.offset, s.bytes().size() + 1, 0xFF);
  }
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  // This shows that no chance run lies among the generator's bytes of this file, so an extra entry
  // in the dump below would point at the dump and not at the fixture.
  EXPECT_TRUE(find_runs(*codec, blank.data(), blank.size(), kDefaultMin).empty());

  DumpRequest request;
  request.d88 = &file;
  request.codec = codec.get();
  const DumpResult result = dump_text(request);
  ASSERT_EQ(result.read_error, 0);
  // Both files are counted, although the one in slot 1 yields no entry.
  EXPECT_EQ(result.files, 2);
  ASSERT_EQ(result.entries.size(), std::size(kStrings));
  // The entries are compared by position, which requires the dump to list them by rising offset
  // and kStrings to stay sorted the same way.
  for (std::size_t i = 0; i < std::size(kStrings); ++i) {
    SCOPED_TRACE(kStrings[i].text);
    const TextEntry& entry = result.entries[i];
    EXPECT_EQ(entry.path, "000/FILE0000");
    EXPECT_EQ(entry.offset, kStrings[i].offset);
    const Bytes bytes = kStrings[i].bytes();
    // A 0x00 after the string belongs to its budget, a 0x80 does not. The first string has 28
    // bytes and so a budget of 29; the last has 16 bytes, a budget of 16 and an empty end mark.
    EXPECT_EQ(entry.budget, static_cast<int>(bytes.size()) + (kStrings[i].ends ? 1 : 0));
    EXPECT_EQ(entry.end, kStrings[i].ends ? Bytes{0x00} : Bytes{});
    EXPECT_EQ(entry.text, kStrings[i].text);
  }
}

TEST(TextInsert, WritesWithinTheBudgetAndRefusesEachEntryThatBreaksARule) {
  const Bytes d88 = text_disk().build();
  const Bytes file0 = text_file();
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  // Dumped once, and then copied by each case before it edits, so that no case sees the changes of
  // another.
  std::vector<TextEntry> dumped;
  {
    d88::D88File file;
    ASSERT_TRUE(file.open_memory(d88.data(), d88.size()));
    DumpRequest request;
    request.d88 = &file;
    request.codec = codec.get();
    dumped = dump_text(request).entries;
    ASSERT_EQ(dumped.size(), std::size(kStrings));
  }
  // The first string: タルヴェンローデへようこそ。, 28 bytes and its 0x00.
  const int at = kStrings[0].offset;
  // A case expects refusals, or new bytes for the first string, or neither, which means that
  // nothing is to be written. The offset past the file is chosen to be over by one byte: 3000 - 29
  // + 1 = 2972, and 2972 + 29 = 3001.
  const struct {
    const char* name;
    std::function<void(std::vector<TextEntry>&)> edit;
    std::vector<TextRefusalKind> refused = {};  // none: it is written
    Bytes written = {};                         // the first string's 29 bytes as written
    // The bytes the text would take with its end byte: 29 characters and a 0x00 make 30, against a
    // budget of 29. A 0 leaves it unchecked.
    int needed = 0;
  } cases[] = {
      {"unedited", [](std::vector<TextEntry>&) {}, {}, {}},
      {"one that fits, padded with its end byte",
       [](std::vector<TextEntry>& e) { e[0].text = "ABC"; },
       {},
       padded(bytes_of("ABC"), 29, 0)},
      {"one that fits exactly",
       [](std::vector<TextEntry>& e) { e[0].text = std::string(28, 'x'); },
       {},
       padded(Bytes(28, 'x'), 29, 0)},
      {"a line break of the script carries no byte",
       [](std::vector<TextEntry>& e) { e[0].text = "AB\nC"; },
       {},
       padded(bytes_of("ABC"), 29, 0)},
      {"one a byte over",
       [](std::vector<TextEntry>& e) { e[0].text = std::string(29, 'x'); },
       {TextRefusalKind::kTooLong},
       {},
       30},
      {"a character that cannot be encoded",
       [](std::vector<TextEntry>& e) { e[0].text = "A☃"; },
       {TextRefusalKind::kCannotEncode}},
      {"a bad escape",
       [](std::vector<TextEntry>& e) { e[0].text = "<$XY>"; },
       {TextRefusalKind::kBadEscape}},
      {"an offset past its file",
       [](std::vector<TextEntry>& e) { e[0].offset = 3000 - e[0].budget + 1; },
       {TextRefusalKind::kPastFile}},
      {"a stale entry",
       [](std::vector<TextEntry>& e) { e[0].crc32 ^= 1; },
       {TextRefusalKind::kStale}},
      {"a file the disk does not have",
       [](std::vector<TextEntry>& e) { e[0].path = "000/FILE0009"; },
       {TextRefusalKind::kNoSuchFile}},
      {"two that overlap",
       [](std::vector<TextEntry>& e) {
         // The copy covers 29 bytes from 0x0102 and so meets the original at 0x0100. It keeps the
         // original's crc32, yet the one refusal expected is the overlap.
         e.push_back(e[0]);
         e.back().offset += 2;
       },
       {TextRefusalKind::kOverlaps}},
      {"two within a third, the second past the end of the first",
       [](std::vector<TextEntry>& e) {
         // The original covers 0x0100 to 0x011C, the second entry the one byte at 0x0100 and the
         // third the one byte at 0x0114. The third does not touch the second, so comparing an
         // entry with just its predecessor would miss it; the furthest end so far has to be kept.
         // Both short entries are refused.
         e.push_back(e[0]);
         e.back().budget = 1;
         e.push_back(e[0]);
         e.back().offset += 20;
         e.back().budget = 1;
       },
       {TextRefusalKind::kOverlaps, TextRefusalKind::kOverlaps}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextEntry> entries = dumped;
    c.edit(entries);
    // Another entry that would be written: nothing is, when any is refused.
    if (!c.refused.empty()) entries[1].text = "ABC";
    d88::D88File file;
    ASSERT_TRUE(file.open_memory(d88.data(), d88.size()));
    TextInsertRequest request;
    request.d88 = &file;
    request.entries = &entries;
    request.codec = codec.get();
    const TextInsertResult result = plan_text_insert(request);
    ASSERT_EQ(result.read_error, 0);
    std::vector<TextRefusalKind> refused;
    for (const TextRefusal& refusal : result.refusals) refused.push_back(refusal.kind);
    // The order is compared as well as the kinds, and an entry refused twice would show as one
    // refusal too many.
    EXPECT_EQ(refused, c.refused);
    if (!c.refused.empty()) {
      EXPECT_TRUE(result.files.empty());
      if (c.needed > 0) {
        EXPECT_EQ(result.refusals[0].needed, c.needed);
      }
      continue;
    }
    // Text left as dumped gives no file to write, and all the entries are counted as unchanged.
    if (c.written.empty()) {
      EXPECT_TRUE(result.files.empty());
      EXPECT_EQ(result.unchanged, static_cast<int>(entries.size()));
      continue;
    }
    ASSERT_EQ(result.files.count("000/FILE0000"), 1u);
    // The result holds the whole file, not a patch. It must equal the original everywhere but in
    // the first string's 29 bytes, so a stray write anywhere else fails here too.
    Bytes expected = file0;
    std::copy(c.written.begin(), c.written.end(), expected.begin() + at);
    const Bytes& got = result.files.at("000/FILE0000");
    EXPECT_TRUE(got == expected) << d88test::byte_differences(got, expected);
    // The list holds positions in the request's entries, not offsets; the first entry is the one
    // edited.
    EXPECT_EQ(result.changed, std::vector<std::size_t>{0});
  }
}

// ∵ has two codes, 0x81E6 and NEC's 0x879A, and is written as 0x81E6: an entry left as
// dumped keeps its bytes, whatever else of its file is written.
TEST(TextInsert, AnEntryAsDumpedKeepsItsBytes) {
  // あいう∵え (0x879A), then 0x00, then あいうえお
  Bytes file_bytes = {0xFF};
  for (const Bytes& part : {sjis("\x82\xA0\x82\xA2\x82\xA4\x87\x9A\x82\xA6"), Bytes{0x00, 0xFF},
                            sjis("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8"), Bytes{0x00}}) {
    file_bytes.insert(file_bytes.end(), part.begin(), part.end());
  }
  const Bytes d88 = d88test::GameDiskBuilder().file(0, 2, 0, file_bytes).build();
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  d88::D88File file;
  ASSERT_TRUE(file.open_memory(d88.data(), d88.size()));
  DumpRequest dump;
  dump.d88 = &file;
  dump.codec = codec.get();
  std::vector<TextEntry> entries = dump_text(dump).entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "あいう∵え");
  // This edit makes the file one that is written. With no entry changed the result would hold no
  // file, and there would be no bytes to look at.
  entries[1].text = "ABC";
  TextInsertRequest request;
  request.d88 = &file;
  request.entries = &entries;
  request.codec = codec.get();
  const TextInsertResult result = plan_text_insert(request);
  ASSERT_EQ(result.files.count("000/FILE0000"), 1u);
  const Bytes& got = result.files.at("000/FILE0000");
  // The 13 bytes are the leading 0xFF, the ten of the first string with 0x879A at offsets 7 and 8,
  // its 0x00 and the 0xFF after it. The second string, which is rewritten, starts at offset 13.
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 13),
            Bytes(file_bytes.begin(), file_bytes.begin() + 13));
  EXPECT_EQ(result.unchanged, 1);
}

TEST(TextInsert, NamesWhereInTheScriptACharacterCannotBeEncoded) {
  const Bytes d88 = text_disk().build();
  const std::unique_ptr<Codec> codec = shift_jis_codec();
  d88::D88File file;
  ASSERT_TRUE(file.open_memory(d88.data(), d88.size()));
  DumpRequest dump;
  dump.d88 = &file;
  dump.codec = codec.get();
  std::vector<TextEntry> entries = dump_text(dump).entries;
  entries[0].line = 10;
  entries[0].text = "AB\nCあ☃";
  TextInsertRequest request;
  request.d88 = &file;
  request.entries = &entries;
  request.codec = codec.get();
  const TextInsertResult result = plan_text_insert(request);
  ASSERT_EQ(result.refusals.size(), 1u);
  // The newline in the text moves the fault to its second line, 12. The column counts characters
  // from 1: C, あ, ☃ puts it at 3, where a count of bytes would give 5.
  EXPECT_EQ(result.refusals[0].line, 12);
  EXPECT_EQ(result.refusals[0].column, 3);
  EXPECT_EQ(result.refusals[0].character, U'☃');
}

}  // namespace
