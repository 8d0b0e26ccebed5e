/*
 * Turns the bytes of a DAT into a `Dat`, or into the line and reason of the first fault.
 * `read_dat` looks at the first character that is not white space and hands the text to
 * `XmlReader`, driven by expat's callbacks, or to `TextReader`, which pulls tokens from `Tokens`.
 * Both collect a rom's fields as written into a `RomFields` and pass it to `check_rom`, so the two
 * forms share one set of rules for sizes and hashes. Both write straight into the same `DatRead`
 * as they go, and `read_dat` empties its `dat` again when the reading fails. The last two
 * functions answer questions about roms already read.
 */
#include <expat.h>

#include <cctype>
#include <cstring>
#include <limits>

#include "dat/dat.h"

namespace talvenrode {
namespace {

/// A fault in a DAT file, with the line it lies on.
struct Fault {
  int line = 0;
  std::string reason;
};

// The value of one hexadecimal digit in either case, or -1 for any other character, which
// `parse_hex` takes as a fault.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fills `out` from exactly two digits a byte, high digit first: "1aF0" gives 0x1a, 0xf0. The
// length is checked first, so the indexing stays inside `text`. On a bad digit the bytes before it
// are already written, so `out` means something only when this returns true.
template <std::size_t N>
bool parse_hex(const std::string& text, std::array<std::uint8_t, N>& out) {
  if (text.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// Takes decimal digits alone: no sign, space or "0x". The limit of 19 digits rules out overflow
// without a check at each step, as 9999999999999999999 is still below 2^64 (about 1.8 * 10^19).
// Leading zeros count towards the 19.
bool parse_size(const std::string& text, std::uint64_t& size) {
  if (text.empty() || text.size() > 19) return false;
  size = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

/// One rom's fields as the DAT writes them, before they are checked.
struct RomFields {
  // An attribute that is absent stays empty here, while one written as "" holds an empty string.
  // `check_rom` tells them apart for the size, where both are faults but with different reasons.
  std::optional<std::string> name, size, crc, md5, sha1, status;
  int line = 0;
};

/// Checks `fields` into `rom`; false, with `fault` set, where they are not those of a rom.
/// A nodump rom is checked as any other, and `nodump` says it is one.
bool check_rom(const RomFields& fields, DatRom& rom, bool& nodump, Fault& fault) {
  // Set before anything is checked, so each failing return below needs to give only the reason.
  fault.line = fields.line;
  if (!fields.name) {
    fault.reason = "a rom has no name";
    return false;
  }
  rom.name = *fields.name;
  rom.line = fields.line;
  nodump = fields.status && *fields.status == "nodump";
  // The size is required of a nodump rom too, since the callers drop such a rom only after this
  // function has accepted it.
  if (!fields.size) {
    fault.reason = "rom \"" + rom.name + "\" has no size";
    return false;
  }
  if (!parse_size(*fields.size, rom.size)) {
    fault.reason = "rom \"" + rom.name + "\" has a size that is not a number: " + *fields.size;
    return false;
  }
  // A hash written as an empty string counts as one not given, here and for the md5 and sha1
  // below, so the rom's optional stays unset.
  if (fields.crc && !fields.crc->empty()) {
    std::array<std::uint8_t, 4> crc{};
    if (!parse_hex(*fields.crc, crc)) {
      fault.reason =
          "rom \"" + rom.name + "\" has a crc that is not 8 hexadecimal digits: " + *fields.crc;
      return false;
    }
    // The first two digits are the highest byte: "12345678" becomes 0x12345678. The casts come
    // before the shifts so that a byte of 0x80 or more is not shifted into the sign bit of an int.
    rom.crc32 = static_cast<std::uint32_t>(crc[0]) << 24 |
                static_cast<std::uint32_t>(crc[1]) << 16 | static_cast<std::uint32_t>(crc[2]) << 8 |
                crc[3];
  }
  if (fields.md5 && !fields.md5->empty()) {
    // The array must exist before `parse_hex` can write into it. If the digits are bad the rom is
    // left with a half-filled hash, which does no harm as both callers discard the rom on false.
    rom.md5.emplace();
    if (!parse_hex(*fields.md5, *rom.md5)) {
      fault.reason =
          "rom \"" + rom.name + "\" has an md5 that is not 32 hexadecimal digits: " + *fields.md5;
      return false;
    }
  }
  if (fields.sha1 && !fields.sha1->empty()) {
    rom.sha1.emplace();
    if (!parse_hex(*fields.sha1, *rom.sha1)) {
      fault.reason =
          "rom \"" + rom.name + "\" has a sha1 that is not 40 hexadecimal digits: " + *fields.sha1;
      return false;
    }
  }
  return true;
}

// ---- XML: Logiqx datafiles and software lists, with expat ---------------------------------

class XmlReader {
 public:
  explicit XmlReader(DatRead& result) : result_(result) {}

  // Runs the whole parse and sets the result. The parser lives only within this call; `parser_` is
  // there so that the callbacks can ask it for the line and stop it.
  void read(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &XmlReader::start, &XmlReader::end);
    XML_SetCharacterDataHandler(parser, &XmlReader::characters);
    // Fed in pieces that fit an int, as the parser counts in ints.
    constexpr std::size_t kPiece = 1 << 30;
    bool ok = true;
    std::size_t at = 0;
    do {
      // A text of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB, and `last` is true for the third
      // alone. The parser needs that flag to report elements still open at the end.
      const std::size_t piece = std::min(kPiece, text.size() - at);
      const bool last = at + piece == text.size();
      ok = XML_Parse(parser, text.data() + at, static_cast<int>(piece), last) != XML_STATUS_ERROR;
      at += piece;
    } while (ok && at < text.size());
    // Stopping the parser from a callback also makes `XML_Parse` return an error. `failed_` tells
    // that case from a fault of the XML itself, so that the reason already given is kept.
    if (!ok && !failed_) {
      fail(static_cast<int>(XML_GetCurrentLineNumber(parser)),
           std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser)));
    }
    if (!failed_ && root_.empty()) fail(1, "no root element");
    XML_ParserFree(parser);
    result_.ok = !failed_;
  }

 private:
  // Expat calls plain functions, so these static ones get the reader back from the user data set
  // in `read` and pass the call on.
  static void start(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<XmlReader*>(self)->on_start(name, attributes);
  }
  static void end(void* self, const XML_Char*) { static_cast<XmlReader*>(self)->on_end(); }
  static void characters(void* self, const XML_Char* text, int length) {
    XmlReader& reader = *static_cast<XmlReader*>(self);
    // Expat may hand over one run of text in several calls, for instance around an entity, so the
    // name is appended to and not assigned.
    if (reader.in_header_name_) reader.result_.dat.name.append(text, length);
  }

  int line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser_)); }

  // Keeps the first fault only. The parser is stopped for good (`XML_FALSE`: not resumable), yet
  // expat may still make a callback or so after this, which is why `on_start` checks `failed_`
  // too.
  void fail(int line, std::string reason) {
    if (failed_) return;
    failed_ = true;
    result_.line = line;
    result_.reason = std::move(reason);
    XML_StopParser(parser_, XML_FALSE);
  }

  // Expat passes attributes as name, value, name, value, ending with a null, hence the steps of
  // two.
  static const XML_Char* attribute(const XML_Char** attributes, const char* name) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    }
    return nullptr;
  }

  static std::optional<std::string> optional(const XML_Char** attributes, const char* name) {
    const XML_Char* value = attribute(attributes, name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }

  void on_start(const XML_Char* name, const XML_Char** attributes) {
    if (failed_) return;
    const std::string element = name;
    ++depth_;
    // The root decides how everything below it is read. Any root but these two stops the reading
    // here.
    if (depth_ == 1) {
      root_ = element;
      if (root_ == "softwarelist") {
        if (const XML_Char* list = attribute(attributes, "name")) result_.dat.name = list;
      } else if (root_ != "datafile") {
        fail(line(), "neither a Logiqx datafile nor a software list: its root is <" + root_ + ">");
      }
      return;
    }
    const bool datafile = root_ == "datafile";
    // Games are taken only directly below the root. The entry is pushed at its start tag, so the
    // roms that follow can be added to `games.back()`.
    if (depth_ == 2 &&
        (datafile ? element == "game" || element == "machine" : element == "software")) {
      DatGame game;
      game.line = line();
      const XML_Char* game_name = attribute(attributes, "name");
      if (game_name == nullptr) {
        fail(line(), "a <" + element + "> has no name");
        return;
      }
      game.name = game_name;
      result_.dat.games.push_back(std::move(game));
      in_game_ = true;
      return;
    }
    // Worked out anew at each start tag, so an element nested in the header's <name> ends the
    // collecting of its text. A <name> elsewhere is not taken.
    in_header_name_ = datafile && depth_ == 3 && header_ && element == "name";
    if (depth_ == 2 && datafile && element == "header") header_ = true;
    // No depth is asked for: in a software list the roms lie several levels down, within the parts
    // of a <software>, and `in_game_` holds until that closes.
    if (element != "rom" || !in_game_) return;
    RomFields fields;
    fields.line = line();
    fields.name = optional(attributes, "name");
    // In a software list a rom without a name goes on with the one before it.
    if (!datafile && !fields.name) return;
    fields.size = optional(attributes, "size");
    fields.crc = optional(attributes, "crc");
    fields.md5 = optional(attributes, "md5");
    fields.sha1 = optional(attributes, "sha1");
    fields.status = optional(attributes, "status");
    DatRom rom;
    bool nodump = false;
    Fault fault;
    if (!check_rom(fields, rom, nodump, fault)) {
      fail(fault.line, fault.reason);
      return;
    }
    if (!nodump) result_.dat.games.back().roms.push_back(std::move(rom));
  }

  void on_end() {
    // `depth_` still counts the element being closed, so 2 means a child of the root: the game or
    // the header ends here.
    if (depth_ == 2) {
      in_game_ = false;
      header_ = false;
    }
    in_header_name_ = false;
    --depth_;
  }

  DatRead& result_;
  XML_Parser parser_ = nullptr;
  bool failed_ = false;
  // How many elements are open; the root is at depth 1. `on_start` and `on_end` must keep it in
  // step, as the tests for games and the header rest on it.
  int depth_ = 0;
  std::string root_;
  bool in_game_ = false;
  bool header_ = false;
  bool in_header_name_ = false;
};

// ---- clrmamepro's text form --------------------------------------------------------------

struct Token {
  enum Kind { kOpen, kClose, kWord, kEnd } kind = kEnd;
  std::string text;
  int line = 1;
};

// Splits the text form into brackets and words, counting lines as it goes. It holds a reference to
// the text, which must outlive it. Once the end is reached, each further call gives `kEnd` again.
class Tokens {
 public:
  explicit Tokens(const std::string& text) : text_(text) {}

  /// The next token; false, with `fault` set, at a quoted string the file ends inside.
  bool next(Token& token, Fault& fault) {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
      // Newlines need counting only here: a bare word stops at white space, and a quoted string
      // that would run over a line is refused.
      if (text_[at_++] == '\n') ++line_;
    }
    token.line = line_;
    token.text.clear();
    if (at_ == text_.size()) {
      token.kind = Token::kEnd;
      return true;
    }
    const char c = text_[at_];
    if (c == '(' || c == ')') {
      token.kind = c == '(' ? Token::kOpen : Token::kClose;
      ++at_;
      return true;
    }
    // A quoted string is a word like any other, so the brackets in "Game (Disk 1)" do not open or
    // close a block.
    token.kind = Token::kWord;
    if (c == '"') {
      const std::size_t close = text_.find('"', at_ + 1);
      const std::size_t newline = text_.find('\n', at_ + 1);
      // Where no newline follows, `newline` is `npos`, the largest value, so a string closed on
      // the file's last line passes.
      if (close == std::string::npos || close > newline) {
        fault = {line_, "a quoted string does not end on its line"};
        return false;
      }
      token.text = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return true;
    }
    const std::size_t begin = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '(' && text_[at_] != ')') {
      ++at_;
    }
    token.text = text_.substr(begin, at_ - begin);
    return true;
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

// Reads by recursive descent: `read` takes the blocks at the top, `read_block` their pairs,
// `read_rom` the fields of a rom. A method that returns false has already recorded the fault, so
// its caller just returns.
class TextReader {
 public:
  TextReader(const std::string& text, DatRead& result) : tokens_(text), result_(result) {}

  void read() {
    Token token;
    while (true) {
      if (!next(token)) return;
      if (token.kind == Token::kEnd) break;
      if (token.kind != Token::kWord) {
        return fail(token.line,
                    "expected the name of a block, such as game, found " + shown(token));
      }
      const std::string block = token.text;
      Token open;
      if (!next(open)) return;
      if (open.kind != Token::kOpen) {
        return fail(open.line, "expected \"(\" after " + block + ", found " + shown(open));
      }
      const bool game = block == "game" || block == "machine" || block == "resource";
      if (!read_block(block, token.line, game)) return;
    }
    // Reached only when the file ends between blocks. A text without any block also comes here and
    // gives a DAT without games.
    result_.ok = true;
  }

 private:
  static std::string shown(const Token& token) {
    switch (token.kind) {
      case Token::kOpen:
        return "\"(\"";
      case Token::kClose:
        return "\")\"";
      case Token::kEnd:
        return "the end of the file";
      case Token::kWord:
        break;
    }
    return "\"" + token.text + "\"";
  }

  bool next(Token& token) {
    Fault fault;
    if (tokens_.next(token, fault)) return true;
    fail(fault.line, fault.reason);
    return false;
  }

  void fail(int line, std::string reason) {
    result_.ok = false;
    result_.line = line;
    result_.reason = std::move(reason);
  }

  /// Skips to the end of a block whose "(" has been read.
  bool skip_block(const std::string& name, int line) {
    // The "(" already read counts as 1. For `( a ( b ) c )` the depth goes 1, 2, 1, 0, and the
    // loop ends just after the outer ")".
    int depth = 1;
    Token token;
    while (depth > 0) {
      if (!next(token)) return false;
      if (token.kind == Token::kEnd) {
        fail(token.line,
             "the file ends inside the " + name + " block of line " + std::to_string(line));
        return false;
      }
      if (token.kind == Token::kOpen) ++depth;
      if (token.kind == Token::kClose) --depth;
    }
    return true;
  }

  /// Reads the pairs of a block whose "(" has been read: `key value` or `key ( ... )`.
  /// A game's name and roms are kept, and the clrmamepro block's name.
  bool read_block(const std::string& block, int line, bool game) {
    // The entry is added before its name is known, since its roms may come first and `read_rom`
    // adds them to the last game.
    if (game) {
      result_.dat.games.emplace_back();
      result_.dat.games.back().line = line;
    }
    Token key, value;
    RomFields rom;
    while (true) {
      if (!next(key)) return false;
      if (key.kind == Token::kClose) break;
      if (key.kind != Token::kWord) {
        fail(key.line, "the " + block + " block of line " + std::to_string(line) +
                           (key.kind == Token::kEnd ? " does not end"
                                                    : " has a \"(\" where a name was expected"));
        return false;
      }
      if (!next(value)) return false;
      // A bracket after a key is either a rom of a game or something to pass over whole, such as a
      // block this reader has no use for.
      if (value.kind == Token::kOpen) {
        if (game && key.text == "rom") {
          if (!read_rom(key.line)) return false;
        } else if (!skip_block(key.text, key.line)) {
          return false;
        }
        continue;
      }
      if (value.kind != Token::kWord) {
        fail(value.line, "\"" + key.text + "\" in the " + block + " block of line " +
                             std::to_string(line) + " has no value");
        return false;
      }
      if (key.text == "name") {
        if (game) result_.dat.games.back().name = value.text;
        if (block == "clrmamepro") result_.dat.name = value.text;
      }
    }
    // Can be judged only at the closing bracket, as the name may stand anywhere in the block. An
    // empty name counts as none.
    if (game && result_.dat.games.back().name.empty()) {
      fail(line, "the " + block + " block of line " + std::to_string(line) + " has no name");
      return false;
    }
    return true;
  }

  bool read_rom(int line) {
    RomFields fields;
    fields.line = line;
    Token key, value;
    while (true) {
      if (!next(key)) return false;
      if (key.kind == Token::kClose) break;
      if (!next(value)) return false;
      // Catches the end of the file as well: after a `kEnd` key the value is `kEnd` too, and
      // neither is a word.
      if (key.kind != Token::kWord || value.kind != Token::kWord) {
        fail(key.line,
             "the rom of line " + std::to_string(line) + " is not a list of names and values");
        return false;
      }
      if (key.text == "name") fields.name = value.text;
      if (key.text == "size") fields.size = value.text;
      if (key.text == "crc") fields.crc = value.text;
      if (key.text == "md5") fields.md5 = value.text;
      if (key.text == "sha1") fields.sha1 = value.text;
      // Both keys fill the one field that `check_rom` compares with "nodump"; if both are written,
      // the later one counts.
      if (key.text == "status" || key.text == "flags") fields.status = value.text;
    }
    DatRom rom;
    bool nodump = false;
    Fault fault;
    if (!check_rom(fields, rom, nodump, fault)) {
      fail(fault.line, fault.reason);
      return false;
    }
    if (!nodump) result_.dat.games.back().roms.push_back(std::move(rom));
    return true;
  }

  Tokens tokens_;
  DatRead& result_;
};

}  // namespace

DatRead read_dat(const std::string& text) {
  DatRead result;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '<') {
    XmlReader(result).read(text);
  } else {
    TextReader(text, result).read();
  }
  // A fault may come after many games were stored, so they are dropped and a failed read never
  // hands out part of a DAT.
  if (!result.ok) result.dat = Dat();
  return result;
}

bool is_normalised_name(const std::string& name) {
  static const std::string kEnd = ".normalised.d88";
  // The strict comparison means the bare ending with nothing before it is not such a name; it also
  // keeps the subtraction below from wrapping.
  return name.size() > kEnd.size() &&
         name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

HashChoice hashes_carried(const std::vector<Dat>& dats) {
  HashChoice choice;
  for (const Dat& dat : dats) {
    for (const DatGame& game : dat.games) {
      for (const DatRom& rom : game.roms) {
        // One rom with the hash is enough to ask for it. CRC-32 is not chosen here, as
        // `HashChoice` is only set for the two others.
        choice.md5 = choice.md5 || rom.md5.has_value();
        choice.sha1 = choice.sha1 || rom.sha1.has_value();
      }
    }
  }
  return choice;
}

}  // namespace talvenrode
