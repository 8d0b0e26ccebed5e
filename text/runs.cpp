/*
 * Scans a block of bytes from front to back for stretches that decode without a gap, and keeps
 * those the codec accepts as text. While a stretch grows, its characters are tallied by class, and
 * the tally goes to is_text() once it ends.
 */
#include "text/runs.h"

namespace talvenrode::text {
namespace {

void count(RunCounts& counts, CharClass what) {
  if (what == CharClass::kControl) return;
  ++counts.characters;
  switch (what) {
    case CharClass::kKanaDouble:
      ++counts.kana_doubles;
      ++counts.doubles;
      break;
    case CharClass::kDouble:
      ++counts.doubles;
      break;
    case CharClass::kKana:
      ++counts.kana;
      break;
    case CharClass::kKanaMark:
      ++counts.kana_marks;
      break;
    case CharClass::kAsciiMark:
      ++counts.ascii_marks;
      break;
    case CharClass::kLetter:
      ++counts.letters;
      break;
    case CharClass::kControl:
    case CharClass::kTable:
      break;
  }
}

}  // namespace

std::vector<Run> find_runs(const Codec& codec, const std::uint8_t* bytes, std::size_t size,
                           int min) {
  std::vector<Run> runs;
  std::size_t at = 0;
  while (at < size) {
    Decoded d = codec.decode(bytes + at, size - at);
    // A control piece may continue a run but not begin one, so line ends ahead of the first
    // character are left out.
    const bool starts =
        d.kind != Decoded::kNotText && d.kind != Decoded::kEnd && d.what != CharClass::kControl;
    if (!starts) {
      at += static_cast<std::size_t>(d.length);
      continue;
    }
    Run run;
    run.offset = at;
    RunCounts counts;
    while (at < size && (d.kind == Decoded::kText || d.kind == Decoded::kLineEnd)) {
      count(counts, d.what);
      at += static_cast<std::size_t>(d.length);
      if (at < size) d = codec.decode(bytes + at, size - at);
    }
    run.length = at - run.offset;
    // `d` is stale once `at` reaches `size`, hence the first test. The end mark is kept apart from
    // run.length.
    if (at < size && d.kind == Decoded::kEnd) run.end = static_cast<std::size_t>(d.length);
    if (codec.is_text(counts, min)) runs.push_back(run);
    // The byte that ended it is looked at again only if it could begin a run.
  }
  return runs;
}

}  // namespace talvenrode::text
