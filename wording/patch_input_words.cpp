/*
 * Words the failures of reading a patch: a file that cannot be read, a patch the codec refuses,
 * and a manifest that is left unread. patch_problem_words answers for the file itself and passes a
 * refusal on to patch_fault_words, which interprets the figures of the fault by its kind. The
 * strings carry no newline, so the caller ends the line.
 */
#include "wording/patch_input_words.h"

#include <cstdint>

#include "view/numbers.h"
#include "wording/words.h"

namespace talvenrode::wording {

using bps::FaultKind;
using commands::ManifestInstead;
using commands::PatchFault;

// The fault's value and bound change meaning with its kind: the CRC-32 found and the one stated,
// the byte reached and the limit, or the bytes wanted and those left. A new kind needs its own
// case that agrees with how the codec fills them.
std::string patch_fault_words(const bps::Fault& fault, const std::string& name) {
  const std::string damaged = name + " is damaged: ";
  // Built before the kind is known, so the offset here is that of an action only for the kinds
  // that use this prefix.
  const std::string action = "its action at offset " + grouped(fault.offset) + " ";
  switch (fault.kind) {
    case FaultKind::kBadMagic:
      return name + " is not a BPS patch: it does not start with \"BPS1\"";
    case FaultKind::kTooShort:
      return name + " is not a BPS patch: it has " + counted(fault.value, "byte", "bytes") +
             ", fewer than the " + grouped(fault.bound) + " of the smallest";
    case FaultKind::kPatchChecksum:
      // Value and bound are shared with sizes and offsets, so they are narrowed to the 32 bits of
      // a CRC before being written in hex.
      return damaged + "its CRC-32 is " + hex32(static_cast<std::uint32_t>(fault.value)) +
             ", and it says " + hex32(static_cast<std::uint32_t>(fault.bound));
    case FaultKind::kNumberPastEnd:
      return damaged + "the number at offset " + grouped(fault.offset) + " runs past its end";
    case FaultKind::kNumberOverflow:
      return damaged + "the number at offset " + grouped(fault.offset) +
             " is larger than 64 bits hold";
    case FaultKind::kMetadataPastEnd:
      return damaged + "its metadata of " + counted(fault.value, "byte", "bytes") +
             " runs past its end (" + grouped(fault.bound) + " are left)";
    // Worded as "cannot apply" and not as damage, because the patch may be well formed and only
    // exceed a limit; kOutOfMemory below does the same.
    case FaultKind::kTargetTooLarge:
      return "cannot apply " + name + ": it makes a file of " +
             counted(fault.value, "byte", "bytes") + ", more than the " + grouped(fault.bound) +
             " this applies";
    case FaultKind::kSourceReadPastEnd:
      return damaged + action + "reads the source up to byte " + grouped(fault.value) +
             ", past its end (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetReadPastEnd:
      return damaged + action + "takes " + counted(fault.value, "byte", "bytes") +
             " from the patch, which has " + grouped(fault.bound) + " left";
    case FaultKind::kCopyBeforeStart:
      // With value 10 and bound 4 this reads "moves a cursor 10 bytes back from byte 4, before the
      // start": the cursor would land at -6.
      return damaged + action + "moves a cursor " + counted(fault.value, "byte", "bytes") +
             " back from byte " + grouped(fault.bound) + ", before the start";
    case FaultKind::kSourceCopyPastEnd:
      return damaged + action + "copies the source up to byte " + grouped(fault.value) +
             ", past its end (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetCopyUnwritten:
      // Here the bound is how much of the target exists so far: a copy from byte 20 when 16 are
      // written has nothing to read yet.
      return damaged + action + "copies the target from byte " + grouped(fault.value) +
             ", of which " + grouped(fault.bound) + " are written";
    case FaultKind::kWritePastTarget:
      return damaged + action + "writes the target up to byte " + grouped(fault.value) +
             ", past its size (" + grouped(fault.bound) + ")";
    case FaultKind::kTargetSize:
      return damaged + "its actions make " + counted(fault.value, "byte", "bytes") +
             ", and it says the target has " + grouped(fault.bound);
    case FaultKind::kTargetChecksum:
      return damaged + "it makes a file with CRC-32 " +
             hex32(static_cast<std::uint32_t>(fault.value)) + ", and it says " +
             hex32(static_cast<std::uint32_t>(fault.bound));
    case FaultKind::kOutOfMemory:
      return "cannot apply " + name + ": out of memory for the " +
             counted(fault.value, "byte", "bytes") + " it makes";
    // These kinds have no words of their own here and leave the switch for the general line below,
    // which gives the kind's number.
    case FaultKind::kSourceSize:
    case FaultKind::kSourceChecksum:
    case FaultKind::kNone:
      break;
  }
  return damaged + "fault " + std::to_string(static_cast<int>(fault.kind));
}

std::string patch_problem_words(const commands::PatchProblem& problem) {
  const std::string& shown = problem.shown;
  // The error is read only for the open and read faults, and the codec's refusal only for
  // kRefused, which leaves the switch to be worded by patch_fault_words.
  switch (problem.fault) {
    case PatchFault::kCannotOpen:
      return "cannot open " + shown + ": " + reason(problem.error);
    case PatchFault::kCannotRead:
      return "cannot read " + shown + ": " + reason(problem.error);
    case PatchFault::kIsTerminal:
      return "cannot read " + shown + ": it is a terminal";
    case PatchFault::kIsDirectory:
      return shown + " is not a BPS patch: it is a directory";
    case PatchFault::kRefused:
      break;
  }
  return patch_fault_words(problem.refused, shown);
}

// Meant for a manifest that is present but unread. A state other than the two tested here gets the
// last wording, so passing kRead or kNone would report the manifest as unreadable. The version is
// used only for kLaterVersion, the reason text only for the others.
std::string manifest_problem_words(const commands::ManifestProblem& problem) {
  const std::string instead = problem.instead == ManifestInstead::kHeaderOnly
                                  ? "only its header is shown"
                                  : "it is applied as a plain BPS patch";
  const std::string& name = problem.shown;
  if (problem.state == ManifestRead::kLaterVersion) {
    return name + ": its manifest is of version " + std::to_string(problem.version) +
           ", which this talvenrode does not read; " + instead;
  }
  if (problem.state == ManifestRead::kTooLarge) {
    return name + ": its manifest is larger than any disk's (" + problem.why +
           ") and is not read; " + instead;
  }
  return name + ": its manifest cannot be read (" + problem.why + "); " + instead;
}

}  // namespace talvenrode::wording
