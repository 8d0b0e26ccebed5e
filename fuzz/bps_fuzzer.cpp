// Fuzz target: reading and applying BPS patches, on a source and a patch taken from the
// input (fuzz/bps_input.h gives the layout), or both encoders on a source and a target.
// Beyond what the sanitizers catch: reading the header alone agrees with applying, a
// refused patch leaves no target, an accepted one has the size and CRC-32 its patch
// declares (from a source that is its own) and took no more memory than that size, and
// a patch either encoder makes applies back to its target. The target size is limited to
// 1 MiB, so every run's cost is bounded by that and the input's size.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/bps_input.h"
#include "fuzz/fuzz_target.h"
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
  if (options & fuzz::kBpsEncode) {
    check_round_trip(source, Bytes(at, at + tail));
  } else {
    // A copy of its own, so that the sanitizers see any read past the patch.
    const Bytes patch(at, at + tail);
    check_apply(patch.data(), patch.size(), source, (options & fuzz::kBpsAnySource) != 0);
  }
  return 0;
}
