// Fuzz target: reading and applying BPS patches, on a source and a patch taken from the
// input (fuzz/bps_input.h gives the layout), or both encoders on a source and a target,
// or a patch applied in the game's terms to a dump of a small disk of the game.
// Beyond what the sanitizers catch: reading the header alone agrees with applying, a
// refused patch leaves no target, an accepted one has the size and CRC-32 its patch
// declares (from a source that is its own) and took no more memory than that size, and
// a patch either encoder makes applies back to its target. In the game's terms: what is
// kept is the patch's target from its own source, or, from another dump, a result whose
// listed files read back as the manifest says and whose other files as the dump has them;
// the patch made from the pair applies to its source as made. The target size is limited
// to 1 MiB, so every run's cost is bounded by that and the input's size.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/bps_game.h"
#include "fuzz/bps_input.h"
#include "fuzz/fuzz_target.h"
#include "game_patch/game_patch.h"
#include "patch/bps_decode.h"
#include "patch/bps_encode.h"
#include "patch/bps_reference_encode.h"
#include "patch/crc32.h"

namespace {

using fuzz::require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMaxTarget = 1 << 20;

std::string kind_of(const bps::Fault& fault) {
  return "fault " + std::to_string(static_cast<int>(fault.kind)) + " at " +
         std::to_string(fault.offset);
}

void check_apply(const std::uint8_t* patch, std::size_t size, const Bytes& source,
                 bool any_source) {
  bps::PatchInfo info;
  const bps::Fault read = bps::read_patch_info(patch, size, info);
  bps::ApplyOptions options;
  options.max_target_size = kMaxTarget;
  options.any_source = any_source;
  const bps::ApplyResult result =
      bps::apply_patch(patch, size, source.data(), source.size(), options);
  if (!result.ok()) require(result.target.empty(), "a refused patch left a target");
  if (read.kind != bps::FaultKind::kNone) {
    require(result.fault.kind == read.kind && result.fault.offset == read.offset,
            "applying refuses otherwise than reading the header", kind_of(result.fault));
    return;
  }
  require(result.info.source_size == info.source_size &&
              result.info.target_size == info.target_size &&
              result.info.metadata == info.metadata && result.info.source_crc == info.source_crc &&
              result.info.target_crc == info.target_crc &&
              result.info.actions_offset == info.actions_offset,
          "applying reads another header than reading the header alone");
  require(info.actions_offset + info.actions_size + 12 == size, "the parts do not fill the patch");
  if (!result.ok()) return;

  require(result.target.size() == info.target_size, "an accepted target of another size");
  require(result.target.capacity() <= info.target_size, "more memory than the target declared",
          std::to_string(result.target.capacity()));
  const std::uint32_t crc = bps::crc32(result.target.data(), result.target.size());
  require(crc == result.target_crc && result.target_crc_matches == (crc == info.target_crc),
          "the target's CRC-32 is reported wrong");
  require(result.source_crc == bps::crc32(source.data(), source.size()) &&
              result.source_size_matches == (source.size() == info.source_size) &&
              result.source_crc_matches == (result.source_crc == info.source_crc),
          "the source is reported wrong");
  const bool own_source = result.source_size_matches && result.source_crc_matches;
  require(own_source || any_source, "applied to a source not its own without leave");
  require(!own_source || result.target_crc_matches,
          "an accepted target, from its own source, with another CRC-32");
}

void check_round_trip(const Bytes& source, const Bytes& target) {
  using Encoder = bool (*)(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                           std::string_view, std::vector<std::uint8_t>&);
  for (const Encoder encode : {&bps::create_patch, &bps::create_reference_patch}) {
    Bytes patch;
    require(encode(source.data(), source.size(), target.data(), target.size(), "fuzz", patch),
            "an encoder refused a small pair");
    const bps::ApplyResult result =
        bps::apply_patch(patch.data(), patch.size(), source.data(), source.size());
    require(result.ok(), "a patch made here is refused", kind_of(result.fault));
    require(result.target == target, "a patch made here builds another target");
    require(result.info.metadata == "fuzz", "a patch made here lost its metadata");
  }
}

struct GamePair {
  Bytes source, target, patch;
};

const GamePair& game_pair() {
  static const GamePair pair = [] {
    GamePair made;
    fuzz::bps_game_pair(made.source, made.target);
    talvenrode::MadePatch patch;
    talvenrode::make_game_patch(made.source.data(), made.source.size(), made.target.data(),
                                made.target.size(), patch);
    made.patch = std::move(patch.patch);
    return made;
  }();
  return pair;
}

/// The files of `images` as `slots` of `image` would give them: unused where it is not a
/// disk of the game.
talvenrode::SlotSide side_in(const std::vector<talvenrode::ImageFacts>& images, int image,
                             int slot) {
  const auto i = static_cast<std::size_t>(image);
  if (i >= images.size() || !images[i].header.is_game_disk()) return {};
  return images[i].file(slot);
}

/// What a result carried over to `dump` must be: every listed file as the manifest's
/// after, every other used slot of the dump as the dump has it.
void check_carried(const talvenrode::Manifest& manifest, const Bytes& dump, const Bytes& result) {
  std::vector<talvenrode::ImageFacts> before, after;
  require(talvenrode::read_disk_facts(dump.data(), dump.size(), before) == 0 &&
              talvenrode::read_disk_facts(result.data(), result.size(), after) == 0,
          "the dump or the result cannot be read");
  std::vector<std::pair<int, int>> listed;
  for (const talvenrode::ManifestFile& file : manifest.files) {
    require(side_in(after, file.image, file.slot).same_file(file.after),
            "a listed file does not read back as the manifest says", file.path());
    listed.emplace_back(file.image, file.slot);
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!before[i].header.is_game_disk()) continue;
    for (const auto& [slot, side] : before[i].files) {
      const auto image = static_cast<int>(i);
      if (std::find(listed.begin(), listed.end(), std::make_pair(image, slot)) != listed.end()) {
        continue;
      }
      require(side_in(after, image, slot).same_file(side), "a file the patch keeps changed",
              std::to_string(image) + "/" + std::to_string(slot));
    }
  }
}

void check_game(const std::uint8_t* edits, std::size_t edits_size, Bytes patch, bool fix_crc) {
  using talvenrode::ApplyOutcome;
  const GamePair& pair = game_pair();
  Bytes dump = pair.source;
  for (std::size_t at = 0; at + fuzz::kBpsEditSize <= edits_size; at += fuzz::kBpsEditSize) {
    const std::size_t offset = edits[at] | edits[at + 1] << 8 | edits[at + 2] << 16;
    dump[offset % dump.size()] ^= edits[at + 3];
  }
  if (fix_crc && patch.size() >= 4) {
    const std::uint32_t crc = bps::crc32(patch.data(), patch.size() - 4);
    for (int i = 0; i < 4; ++i)
      patch[patch.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  const talvenrode::GameApplyResult result = talvenrode::apply_game_patch(
      patch.data(), patch.size(), dump.data(), dump.size(), kMaxTarget);
  const bps::PatchInfo& info = result.bps.info;
  const Bytes& target = result.bps.target;
  if (!result.ok()) require(target.empty(), "a refused patch left a target");
  const bool read = result.manifest.state == talvenrode::ManifestRead::kRead;
  switch (result.outcome) {
    case ApplyOutcome::kApplied:
      require(dump.size() == info.source_size &&
                  bps::crc32(dump.data(), dump.size()) == info.source_crc,
              "applied to a source not its own");
      require(target.size() == info.target_size &&
                  bps::crc32(target.data(), target.size()) == info.target_crc,
              "applied to its own source, it made another target");
      break;
    case ApplyOutcome::kCarried:
      require(read && dump.size() == info.source_size, "carried over without a manifest");
      require(result.mismatches.empty() && result.unsafe.empty(),
              "carried over where the manifest does not describe what was written");
      check_carried(result.manifest.manifest, dump, target);
      break;
    case ApplyOutcome::kRefused:
      require(
          read && !(result.refusals.empty() && result.mismatches.empty() && result.unsafe.empty()),
          "refused, and no refusal says why");
      break;
    case ApplyOutcome::kNotTheSource:
      require(!read, "refused as having no manifest, with one");
      break;
    case ApplyOutcome::kOtherSize:
      require(read && dump.size() != info.source_size, "refused for a size that is the same");
      break;
    case ApplyOutcome::kAlreadyTarget:
    case ApplyOutcome::kPatchFault:
    case ApplyOutcome::kReadError:
      break;
  }
  if (dump == pair.source && patch == pair.patch) {
    require(result.outcome == ApplyOutcome::kApplied && target == pair.target,
            "the patch made from the pair does not make its target");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fuzz::kBpsHeaderSize) return 0;
  const std::uint8_t options = data[0];
  const std::size_t rest = size - fuzz::kBpsHeaderSize;
  const std::size_t source_size = std::min<std::size_t>(data[1] | data[2] << 8, rest);
  const std::uint8_t* at = data + fuzz::kBpsHeaderSize;
  const Bytes source(at, at + source_size);
  at += source_size;
  const std::size_t tail = rest - source_size;
  if (options & fuzz::kBpsGame) {
    check_game(source.data(), source.size(), Bytes(at, at + tail),
               (options & fuzz::kBpsFixCrc) != 0);
  } else if (options & fuzz::kBpsEncode) {
    check_round_trip(source, Bytes(at, at + tail));
  } else {
    // A copy of its own, so that the sanitizers see any read past the patch.
    const Bytes patch(at, at + tail);
    check_apply(patch.data(), patch.size(), source, (options & fuzz::kBpsAnySource) != 0);
  }
  return 0;
}
