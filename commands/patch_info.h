#ifndef COMMANDS_PATCH_INFO_H
#define COMMANDS_PATCH_INFO_H

#include <cstdint>
#include <variant>

#include "commands/patch_input.h"
#include "commands/report.h"
#include "commands/source.h"
#include "game_patch/manifest.h"
#include "patch/bps_decode.h"

namespace talvenrode::commands {

struct InfoRequest {
  Source patch;
};

using InfoProblem = std::variant<PatchProblem, ManifestProblem>;

struct InfoResult {
  Report<InfoProblem> report;
  std::uint64_t size = 0;  // of the patch, in bytes
  bps::PatchInfo info;     // its header, trailer and metadata
  ManifestReading manifest;
};

/// What a patch makes: its header, and its manifest where it has one that this reads.
InfoResult patch_info(const InfoRequest& request);

}  // namespace talvenrode::commands

#endif  // COMMANDS_PATCH_INFO_H
