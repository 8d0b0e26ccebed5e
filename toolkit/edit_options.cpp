/*
 * Declares the command line options for putting edited files back and turns their values into what
 * the insert code takes. Parsing writes straight into the caller's structures through references.
 * Rules that concern one value are checked while it is parsed; rules that join several options are
 * functions to be called once the whole line is parsed, and these throw CLI11 errors. The edits
 * are built last, from the filled options.
 */
#include "toolkit/edit_options.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "platform/file_identity.h"

namespace talvenrode::toolkit {
namespace {

constexpr int kLastPlacementTrack = kPlacementTracks - 1;

/// Reads the decimal track number of `text` from `at` on, up to a character not a digit;
/// -1 when there is none, kPlacementTracks for any number past the last track.
int read_track(const std::string& text, std::size_t& at) {
  // Where the number starts; if at has not moved from here there was no digit, which keeps ""
  // apart from "0".
  const std::size_t from = at;
  int track = 0;
  // The cast is needed because isdigit is undefined for negative values, which a plain char may
  // hold for bytes outside ASCII.
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
    // Capped at each digit, so a very long number cannot overflow int. Once at the cap the value
    // stays there, while at still moves past the remaining digits.
    track = std::min(track * 10 + (text[at] - '0'), kPlacementTracks);
  }
  return at == from ? -1 : track;
}

}  // namespace

// "10" sets first and last to 10, and "10-14" sets them to 10 and 14. The form is judged first,
// then the upper limit, then the order, so the two later messages can rely on numbers having been
// read. An empty return means the value is good.
std::string read_track_range(const std::string& text, int& first, int& last) {
  std::size_t at = 0;
  first = read_track(text, at);
  last = first;
  if (first >= 0 && at < text.size() && text[at] == '-') {
    ++at;
    last = read_track(text, at);
  }
  // "-5" leaves first at -1, "10-" leaves last at -1, and "10x" stops short of the end of the
  // text.
  if (first < 0 || last < 0 || at != text.size()) {
    return (text.empty() ? "\"\"" : text) +
           " is neither a track (10) nor a range of tracks (10-14)";
  }
  if (last >= kPlacementTracks) {
    return text + " reaches past track " + std::to_string(kLastPlacementTrack) +
           ", the last that files are placed on";
  }
  if (last < first) {
    return text + " runs backwards; give it as " + std::to_string(last) + "-" +
           std::to_string(first);
  }
  return std::string();
}

CLI::Option* add_reserve_option(CLI::App& command, std::bitset<kPlacementTracks>& reserved,
                                const std::string& description) {
  // No description: the help and the usage line show the type name alone.
  const CLI::Validator tracks(
      [](std::string& value) {
        // CLI11 takes an empty string from a validator as acceptance and any other as the error to
        // show; the two numbers are needed only for the call.
        int first = 0;
        int last = 0;
        return read_track_range(value, first, last);
      },
      "");
  // Each --reserve takes exactly one value, so a positional that follows is not swallowed by it,
  // and TakeAll keeps the values of every repetition. No variable is bound: the values reach
  // reserved through the each callback.
  return command.add_option("--reserve", description)
      ->type_name("TRACKS")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->expected(1)
      ->allow_extra_args(false)
      ->check(tracks)
      ->each([&reserved](const std::string& value) {
        int first = 0;
        int last = 0;
        read_track_range(value, first, last);  // checked already
        // Both ends are included: "10-14" sets five bits. Ranges from repeated options add up, and
        // overlaps do no harm. The check has kept last below kPlacementTracks, without which set
        // would throw.
        for (int track = first; track <= last; ++track) {
          reserved.set(static_cast<std::size_t>(track));
        }
      });
}

void add_edit_options(CLI::App& command, InsertOptions& options) {
  // A callback because the flag chooses an enum value, not a bool; without --flat the layout keeps
  // the value it had.
  command.add_flag_callback(
      "--flat", [&options] { options.layout = Layout::kFlat; },
      "The files lie in DIR itself, as extract --flat wrote them");
  command.add_flag("--grow", options.grow,
                   "Let a file grow past its room into free bytes that follow it");
  command.add_flag("--relocate", options.relocate,
                   "Move a file that does not fit where it lies (nor grows there, with --grow) "
                   "to the first run of free units that holds it, and point its catalogue entry "
                   "there");
  add_reserve_option(command, options.reserved,
                     "Keep files that --relocate and --add place off a track (10) or a range of "
                     "tracks (10-14), of 0 to 78; may be given again");
  command.add_flag("--add", options.add,
                   "Put a file found at the path of an empty slot (000/FILE0099) into free "
                   "units, as --relocate places files, and fill the slot's entry");
}

void check_edit_options(const InsertOptions& options) {
  // Reserved tracks matter only where files are placed, so --reserve 10 with just --grow is
  // refused, while either --relocate or --add is enough.
  if (options.reserved.any() && !options.relocate && !options.add) {
    throw CLI::ValidationError(
        "--reserve keeps tracks from the files --relocate and --add "
        "place, and neither is given");
  }
}

CLI::Option* add_edit_directory(CLI::App& command, EditOptions& options) {
  CLI::Option* directory =
      command
          .add_option("-C", options.directory,
                      "Read the edited files below DIR instead of the working directory")
          ->type_name("DIR");
  add_edit_options(command, options.edit);
  return directory;
}

commands::Edits edits_below(const EditOptions& options) {
  commands::Edits edits = commands::Edits::below(options.directory, options.edit);
  // Notes which file standard output is, so that an edited file can be compared with it by
  // identity and not by path.
  edits.written = standard_output_identity();
  return edits;
}

// Not marked as required here, since a dry run may leave it out; require_output_unless_dry_run
// makes that demand after the parse.
CLI::Option* add_d88_output_option(CLI::App& command, std::string& output) {
  return command
      .add_option("-o,--output", output,
                  "Write the new D88 file to OUT (may be the input): a regular file is "
                  "replaced whole and keeps its mode, a link is followed to its file, a "
                  "directory, FIFO or device is refused, and - is standard output")
      ->type_name("OUT");
}

void add_dry_run_option(CLI::App& command, bool& dry_run) {
  command.add_flag("-n,--dry-run", dry_run,
                   "Check everything, OUT too, and say what would change, but write nothing; "
                   "-o may be left out");
}

void require_output_unless_dry_run(const CLI::Option& output, bool dry_run, bool& given) {
  // Taken from the count of uses, which is known only after the parse, and set before the throw.
  // With -n and no -o the function returns normally with given false.
  given = output.count() > 0;
  if (!given && !dry_run) {
    throw CLI::RequiredError("-o is required, unless -n is given", CLI::ExitCodes::RequiredError);
  }
}

}  // namespace talvenrode::toolkit
