// Fuzz target: the table and script readers, and the codecs over what they read. The low
// bit of the first byte chooses: 0, a table file up to the first 0x00 and then bytes to
// decode through it; 1, a script, whose bytes are also decoded as Shift_JIS. What is held:
// a script read is written and read again to the same entries, and the same text; Shift_JIS
// text encodes back to bytes that decode to it; nothing reads or writes out of bounds.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "text/codec.h"
#include "text/runs.h"
#include "text/script.h"
#include "text/table.h"

namespace {

using namespace talvenrode::text;
using fuzz::require;

/// Every run `codec` finds in `bytes` rendered; with `round_trip`, encoded back to bytes
/// that render the same.
void decode_all(const Codec& codec, const std::string& bytes, bool round_trip) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (const Run& run : find_runs(codec, data, bytes.size(), 1)) {
    require(run.offset < bytes.size() && run.budget() <= bytes.size() - run.offset,
            "a run lies outside its bytes");
    const std::string text = render(codec, data + run.offset, run.length);
    std::vector<std::uint8_t> encoded;
    const EncodeFault fault = encode(codec, text, encoded);
    require(fault.kind == EncodeFault::kNone || fault.at < text.size(), "a fault past the text");
    if (!round_trip) continue;
    require(fault.kind == EncodeFault::kNone, "dumped text does not encode", text);
    require(render(codec, encoded.data(), encoded.size()) == text,
            "dumped text encodes to bytes of other text", text);
  }
}

void same_entries(const std::vector<TextEntry>& a, const std::vector<TextEntry>& b) {
  require(a.size() == b.size(), "a script written reads as other entries");
  for (std::size_t i = 0; i < a.size(); ++i) {
    require(a[i].path == b[i].path && a[i].offset == b[i].offset && a[i].budget == b[i].budget &&
                a[i].end == b[i].end && a[i].crc32 == b[i].crc32 && a[i].text == b[i].text,
            "a script written reads as other entries", a[i].text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const std::size_t nul = rest.find('\0');
    const std::string table_text = rest.substr(0, nul);
    std::vector<Table> tables(1);
    TableError error;
    if (!read_table(table_text, tables[0], error)) {
      require(error.line >= 1 && !error.what.empty(), "a table refused with no line or reason");
      return 0;
    }
    const std::unique_ptr<Codec> codec = table_codec(tables);
    decode_all(*codec, nul == std::string::npos ? std::string() : rest.substr(nul + 1), false);
    return 0;
  }
  decode_all(*shift_jis_codec(), rest, true);
  std::vector<TextEntry> entries;
  ScriptError error;
  if (!read_script(rest, entries, error)) {
    require(error.line >= 1 && !error.what.empty(), "a script refused with no line or reason");
    return 0;
  }
  const std::string written = write_script(entries);
  std::vector<TextEntry> again;
  require(read_script(written, again, error), "a script written does not read", error.what);
  same_entries(entries, again);
  require(write_script(again) == written, "a script written again differs");
  return 0;
}
