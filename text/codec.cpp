/*
 * Turns bytes into script text and back through one of two Codec implementations, one over ranges
 * of code page 932 and one over table entries. render() asks decode() for the piece at the current
 * place, appends its text and moves on by its length. encode() goes the other way: it handles line
 * breaks, "<<" and "<$..>" itself and hands the rest to the codec, which reports how much text it
 * took. The two directions must agree on how "<" and control bytes are written, or a dumped text
 * would not go back to the same bytes.
 */
#include "text/codec.h"

#include <algorithm>

#include "text/cp932.h"
#include "text/utf8.h"

namespace talvenrode::text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the high half of a byte first and puts all `count` bytes into one escape: 0x81 0x40 gives
// "<$8140>", which read_escape() takes apart again two digits at a time.
std::string escape_of(const std::uint8_t* bytes, std::size_t count) {
  std::string text = "<$";
  for (std::size_t i = 0; i < count; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text + ">";
}

/// Hiragana, katakana and the marks of Japanese text: 、。？！ー「」『』
bool kana_double(std::uint8_t lead, std::uint8_t trail) {
  if (lead == 0x82) return trail >= 0x9F && trail <= 0xF1;
  // No lower bound is needed here, as decode() calls this after cp932_double() has found a
  // character, which rules out trail bytes below 0x40.
  if (lead == 0x83) return trail <= 0x96;
  return lead == 0x81 && (trail == 0x41 || trail == 0x42 || trail == 0x48 || trail == 0x49 ||
                          trail == 0x5B || (trail >= 0x75 && trail <= 0x78));
}

// Narrower than cp932_lead(): a byte such as 0x85 or 0xFA is left as kNotText without a look at
// the table.
bool common_lead(std::uint8_t lead) {
  return (lead >= 0x81 && lead <= 0x84) || (lead >= 0x87 && lead <= 0x9F) ||
         (lead >= 0xE0 && lead <= 0xEA);
}

class ShiftJis : public Codec {
 public:
  Decoded decode(const std::uint8_t* at, std::size_t left) const override {
    Decoded d;
    const std::uint8_t b = at[0];
    if (b == 0x00) {
      d.kind = Decoded::kEnd;
    } else if (b == 0x0A || b == 0x0D) {
      // CR LF breaks the script's line once, after the LF.
      d.kind = b == 0x0D && left > 1 && at[1] == 0x0A ? Decoded::kText : Decoded::kLineEnd;
      // `what` stays kControl, so the byte is kept in a run but not counted as a character. CR LF
      // comes out as two pieces, "<$0D>" and "<$0A>".
      d.text = escape_of(at, 1);
    } else if (b >= 0x20 && b <= 0x7E) {
      d.kind = Decoded::kText;
      const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
      d.what = letter ? CharClass::kLetter : CharClass::kAsciiMark;
      d.text = b == '<' ? "<<" : std::string(1, static_cast<char>(b));
    } else if (b >= 0xA1 && b <= 0xDF) {
      d.kind = Decoded::kText;
      d.what = b <= 0xA5 ? CharClass::kKanaMark : CharClass::kKana;
      append_utf8(d.text, cp932_single(b));
    } else if (left > 1 && common_lead(b)) {
      const char32_t c = cp932_double(b, at[1]);
      // When the pair has no character, `d` keeps its defaults, kNotText and length 1, so the
      // caller tries the second byte next as a possible start.
      if (c != kNoCharacter) {
        d.kind = Decoded::kText;
        d.what = kana_double(b, at[1]) ? CharClass::kKanaDouble : CharClass::kDouble;
        d.length = 2;
        append_utf8(d.text, c);
      }
    }
    return d;
  }

  std::size_t encode(const char* text, std::size_t left,
                     std::vector<std::uint8_t>& out) const override {
    // A UTF-8 character has at most four bytes, so this copy holds the whole of the first one
    // without reading past `left`.
    const std::string piece(text, std::min<std::size_t>(left, 4));
    std::size_t at = 0;
    const char32_t c = next_utf8(piece, at);
    std::uint8_t code[2];
    const int length = c == kNoCharacter ? 0 : cp932_encode(c, code);
    if (length == 0) return 0;
    out.insert(out.end(), code, code + length);
    return at;
  }

  // The ratios are kept in integers: of 8 characters at least 6 must be double-byte (24 >= 24),
  // while 5 fail (20 < 24). The katakana rule does not use `min`; at 12 characters it asks for 9
  // of class kKana, and half-width marks count towards the total but not towards the 9.
  bool is_text(const RunCounts& counts, int min) const override {
    // Japanese text is mostly of double-byte characters, and holds kana: in bytes of code
    // or data the characters that decode are mostly ASCII and kanji of any kind.
    if (counts.characters >= min && 4 * counts.doubles >= 3 * counts.characters &&
        counts.kana_doubles >= 2) {
      return true;
    }
    // Katakana alone, with spaces, digits and marks, but no letters.
    return counts.characters >= kKanaMin && counts.doubles == 0 && counts.letters == 0 &&
           4 * counts.kana >= 3 * counts.characters;
  }

  std::uint8_t space() const override { return 0x20; }
};

/// A table text as the script writes it: a name (<wait>) as it is, else with "<" as "<<".
std::string script_text(const std::string& text) {
  // The size test keeps "<>" from passing as a name; it is written "<<>".
  if (text.size() > 2 && text.front() == '<' && text.back() == '>') return text;
  std::string written;
  for (const char c : text) written += c == '<' ? std::string("<<") : std::string(1, c);
  return written;
}

// The length goes in the top byte, so that 0x00 and 0x00 0x00 get different keys. That leaves room
// for three bytes: 0x81 0x40 gives 0x02004081.
std::uint32_t key_of(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t key = static_cast<std::uint32_t>(length) << 24;
  for (std::size_t i = 0; i < length; ++i) key |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return key;
}

class Tables : public Codec {
 public:
  explicit Tables(const std::vector<Table>& tables) {
    for (const Table& table : tables) {
      for (const TableEntry& entry : table.entries) {
        // emplace() keeps the entry already there, so earlier tables win. The map holds a pointer
        // into `tables`, which must therefore outlive this codec.
        by_bytes_.emplace(key_of(entry.bytes.data(), entry.bytes.size()), &entry);
        // End marks and entries without text can be decoded but not written from script text.
        if (entry.kind == TableEntryKind::kEnd || entry.text.empty()) continue;
        // By the text itself: encode() is given a literal "<" as "<".
        if (by_text_.emplace(entry.text, entry.bytes).second) {
          longest_text_ = std::max(longest_text_, entry.text.size());
        }
      }
    }
    std::vector<std::uint8_t> space;
    // This needs the maps filled, since encode() searches them. A table with no space, or one of
    // several bytes, gives 0x00.
    space_ = encode(" ", 1, space) == 1 && space.size() == 1 ? space[0] : 0x00;
  }

  Decoded decode(const std::uint8_t* at, std::size_t left) const override {
    Decoded d;
    // Longest first, so an entry for 0x81 0x40 wins over one for 0x81 alone. Three is the most
    // key_of() can hold.
    for (std::size_t length = std::min<std::size_t>(left, 3); length > 0; --length) {
      const auto it = by_bytes_.find(key_of(at, length));
      if (it == by_bytes_.end()) continue;
      const TableEntry& entry = *it->second;
      d.length = static_cast<int>(length);
      d.what = CharClass::kTable;
      switch (entry.kind) {
        case TableEntryKind::kText:
          d.kind = Decoded::kText;
          d.text = script_text(entry.text);
          break;
        case TableEntryKind::kLineEnd:
          d.kind = Decoded::kLineEnd;
          d.what = CharClass::kControl;
          d.text = entry.text.empty() ? escape_of(at, length) : script_text(entry.text);
          break;
        case TableEntryKind::kEnd:
          d.kind = Decoded::kEnd;
          break;
      }
      return d;
    }
    return d;
  }

  std::size_t encode(const char* text, std::size_t left,
                     std::vector<std::uint8_t>& out) const override {
    // Longest first here too, so a name is matched whole before a shorter text that begins it.
    for (std::size_t length = std::min(left, longest_text_); length > 0; --length) {
      const auto it = by_text_.find(std::string(text, length));
      if (it == by_text_.end()) continue;
      out.insert(out.end(), it->second.begin(), it->second.end());
      return length;
    }
    return 0;
  }

  bool is_text(const RunCounts& counts, int min) const override { return counts.characters >= min; }

  std::uint8_t space() const override { return space_; }

 private:
  std::unordered_map<std::uint32_t, const TableEntry*> by_bytes_;
  std::unordered_map<std::string, std::vector<std::uint8_t>> by_text_;
  std::size_t longest_text_ = 0;
  std::uint8_t space_ = 0;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// Reads the escape <$..> at `at` of `text` into `out`; its length, or 0 when it is none.
std::size_t read_escape(const std::string& text, std::size_t at, std::vector<std::uint8_t>& out) {
  std::size_t i = at + 2;
  // Gathered apart from `out`, so a malformed escape adds nothing to it.
  std::vector<std::uint8_t> bytes;
  while (i + 1 < text.size() && hex_digit(text[i]) >= 0 && hex_digit(text[i + 1]) >= 0) {
    bytes.push_back(static_cast<std::uint8_t>(hex_digit(text[i]) << 4 | hex_digit(text[i + 1])));
    i += 2;
  }
  // Refuses "<$>", an odd digit as in "<$0D1>", and an escape the text ends within.
  if (bytes.empty() || i >= text.size() || text[i] != '>') return 0;
  out.insert(out.end(), bytes.begin(), bytes.end());
  return i + 1 - at;
}

}  // namespace

std::unique_ptr<Codec> shift_jis_codec() { return std::make_unique<ShiftJis>(); }

std::unique_ptr<Codec> table_codec(const std::vector<Table>& tables) {
  return std::make_unique<Tables>(tables);
}

std::string render(const Codec& codec, const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  std::size_t last_at = 0;  // where the last piece's text begins
  std::size_t last_from = 0;
  int last_length = 0;
  for (std::size_t at = 0; at < size;) {
    const Decoded d = codec.decode(bytes + at, size - at);
    last_at = text.size();
    last_from = at;
    last_length = d.length;
    text += d.text;
    at += static_cast<std::size_t>(d.length);
    if (d.kind == Decoded::kLineEnd && at < size) text += '\n';
  }
  // A space that ends the text is written as its escape, which no editor takes away (a
  // line break of the script follows only a line end's escape).
  if (size > 0 && text.size() == last_at + 1 && text.back() == ' ') {
    text.resize(last_at);
    // The bytes are taken from the source, not assumed to be 0x20, because a table may give a
    // space another code or a longer one.
    text += escape_of(bytes + last_from, static_cast<std::size_t>(last_length));
  }
  return text;
}

// On a fault, `out` keeps the bytes of the pieces before it, and `at` is an offset in bytes, not
// characters.
EncodeFault encode(const Codec& codec, const std::string& text, std::vector<std::uint8_t>& out) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n' || text[at] == '\r') {
      ++at;
      continue;
    }
    // Must come before the test for "<$": "<<$0D>" is a literal "<" followed by "$0D>", not an
    // escape.
    if (text.compare(at, 2, "<<") == 0) {
      if (codec.encode("<", 1, out) == 0) return {at, EncodeFault::kCharacter};
      at += 2;
      continue;
    }
    if (text.compare(at, 2, "<$") == 0) {
      const std::size_t length = read_escape(text, at, out);
      if (length == 0) return {at, EncodeFault::kEscape};
      at += length;
      continue;
    }
    // A table's name such as <wait> arrives here with its brackets and is matched as ordinary
    // text.
    const std::size_t length = codec.encode(text.data() + at, text.size() - at, out);
    if (length == 0) return {at, EncodeFault::kCharacter};
    at += length;
  }
  return {};
}

// Drops the same two characters that encode() passes over; the two must stay in step.
std::string without_breaks(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c != '\n' && c != '\r') kept += c;
  }
  return kept;
}

}  // namespace talvenrode::text
