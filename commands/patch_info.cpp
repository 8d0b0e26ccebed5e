/*
 * Reads a patch's header and manifest without applying it; a manifest that cannot be read is a
 * warning, not a failure.
 */
#include "commands/patch_info.h"

#include "game_patch/game_patch.h"

namespace talvenrode::commands {

InfoResult patch_info(const InfoRequest& request) {
  InfoResult result;
  PatchInput patch(request.patch);
  Report<PatchProblem> read;
  const bool ok = patch.read(read);
  result.report.take(read);
  if (!ok) return result;
  result.size = patch.size();
  result.info = std::move(patch.info());
  // Reads from result.info, since patch.info() has been moved from.
  result.manifest = read_patch_manifest(result.info);
  warn_of_manifest(result.manifest, patch.shown(), ManifestInstead::kHeaderOnly, result.report);
  return result;
}

}  // namespace talvenrode::commands
