#include "info/d88_info.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/guarded_run.h"
#include "cli/program_names.h"
#include "d88/d88_file.h"
#include "d88/file_check.h"
#include "d88/names.h"
#include "platform/file_identity.h"
#include "platform/open_file.h"
#include "view/numbers.h"

namespace d88info {
namespace {

constexpr const char* kProgramName = cli::kInfoProgram;
// The most records the listing of one image prints, in all its tracks. Real disks hold a
// few thousand; without a bound, crafted tracks that overlap would print 164 walks of
// 65,535 records each.
constexpr int kMaxListedRecords = 65535;

constexpr char kUsage[] = "Usage: d88info <d88file> [image [track]]\n";
constexpr char kHelp[] =
    "Usage: d88info <d88file> [image [track]]\n"
    "Shows what a D88 disk image file holds, one line of key=value fields per item.\n"
    "\n"
    "  d88info <d88file>                  one line per image\n"
    "  d88info <d88file> <image>          one line per present track of the image\n"
    "  d88info <d88file> <image> <track>  one line per sector record of the track\n"
    "\n"
    "Images are counted from 0; a track is an index of the track table, 0 to 163.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             take every argument after it as given, even one that starts with -\n"
    "\n"
    "Run 'man d88info' for the fields of each line, the messages and the exit statuses.\n";
constexpr char kVersion[] =
    "d88info " TALVENRODE_VERSION
    "\n"
    "MIT License: see the LICENSE file that comes with talvenrode-extract.\n";

enum class Action { kList, kHelp, kVersion, kUnknownOption };

struct CommandLine {
  Action action = Action::kList;
  std::vector<const char*> operands;
  const char* option = nullptr;  // the unknown option
};

enum class Listing { kWhole, kCut, kReadError };

/// An argument that is read as an option: a dash and more, but not a negative number,
/// which is a wrong image or track number instead.
bool is_option(const char* arg) {
  return arg[0] == '-' && arg[1] != '\0' && (arg[1] < '0' || arg[1] > '9');
}

/// Options may stand anywhere until `--`; the first one decides.
CommandLine parse(int argc, const char* const* argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && is_option(arg)) {
      if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        line.action = Action::kHelp;
      } else if (std::strcmp(arg, "--version") == 0) {
        line.action = Action::kVersion;
      } else {
        line.action = Action::kUnknownOption;
        line.option = arg;
      }
      return line;
    } else {
      line.operands.push_back(arg);
    }
  }
  return line;
}

/// Parses a whole decimal number in 0..999999; -1 for anything else.
int parse_index(const char* text) {
  if (*text == '\0' || std::strlen(text) > 6) return -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
  }
  return std::atoi(text);
}

std::string hex_byte(unsigned value) { return talvenrode::hex(value & 0xFFu, 2); }

std::string sector_id(const std::uint8_t* id) {
  return hex_byte(id[0]) + '/' + hex_byte(id[1]) + '/' + hex_byte(id[2]) + '/' + hex_byte(id[3]);
}

/// Standard output. A listing stops at the first write that fails, whose reason is kept
/// to be reported.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) {}

  /// Writes `text`; false once a write has failed.
  bool write(const std::string& text) {
    if (error_ == 0) {
      errno = 0;
      out_ << text;
      check();
    }
    return error_ == 0;
  }
  bool flush() {
    if (error_ == 0) {
      errno = 0;
      out_.flush();
      check();
    }
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  void check() {
    if (!out_) error_ = errno != 0 ? errno : EIO;
  }

  std::ostream& out_;
  int error_ = 0;
};

bool list_images(d88::D88File& d88, Output& out) {
  for (int i = 0; i < d88.image_count(); ++i) {
    d88.select_image(i);
    if (d88.error() != 0) return false;
    if (!out.write("image=" + std::to_string(i) + " offset=" + std::to_string(d88.image_offset(i)) +
                   " size=" + std::to_string(d88.disk_size()) + " media=0x" +
                   hex_byte(static_cast<unsigned>(d88.media_type())) +
                   " type=" + d88::media_type_name(d88.media_type()) +
                   " name=" + d88::quoted_name(d88.image_name()) + "\n")) {
      break;
    }
  }
  return true;
}

bool print_track(const d88::D88File& d88, int track, const std::uint8_t* ids, int count,
                 Output& out) {
  std::string line = "track=" + std::to_string(track) +
                     " offset=" + std::to_string(d88.track_offset(track)) +
                     " records=" + std::to_string(count) + " ids=";
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ' ';
    line += sector_id(ids + 4 * static_cast<std::size_t>(i));
  }
  return out.write(line + "\n");
}

Listing list_tracks(d88::D88File& d88, Output& out) {
  // Room for one record more than may still be printed tells a track that is cut from
  // one that just fits.
  std::vector<std::uint8_t> ids(4 * static_cast<std::size_t>(kMaxListedRecords + 1));
  int left = kMaxListedRecords;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    if (d88.track_offset(t) == 0) continue;
    const int found = d88.list_sector_ids(t, ids.data(), 4 * (left + 1)) / 4;
    if (d88.error() != 0) return Listing::kReadError;
    const int count = std::min(found, left);
    if ((count > 0 || found == 0) && !print_track(d88, t, ids.data(), count, out)) break;
    if (found > count) return Listing::kCut;
    left -= count;
  }
  return Listing::kWhole;
}

std::string record_line(int index, std::int64_t offset, const d88::RecordInfo& record) {
  const std::uint8_t id[4] = {record.c, record.h, record.r, record.n};
  return "record=" + std::to_string(index) + " offset=" + std::to_string(offset) +
         " id=" + sector_id(id) + " count=" + std::to_string(record.count) + " density=0x" +
         hex_byte(record.density) + " deleted=0x" + hex_byte(record.deleted) + " status=0x" +
         hex_byte(record.status) + " length=" + std::to_string(record.length) +
         " present=" + std::to_string(record.present) + "\n";
}

/// One track's walk is bounded by the reader, so its listing needs no bound of its own.
bool list_records(d88::D88File& d88, int track, Output& out) {
  std::vector<d88::RecordInfo> records(d88::kMaxWalkRecords);
  const int count = d88.list_records(track, records.data(), d88::kMaxWalkRecords);
  if (d88.error() != 0) return false;
  for (int i = 0; i < count; ++i) {
    const std::int64_t offset = records[i].offset - d88.image_base();
    if (!out.write(record_line(i, offset, records[i]))) break;
  }
  return true;
}

int report_read_error(int error, const char* path, std::ostream& err) {
  err << kProgramName << ": cannot read " << path << ": " << std::strerror(error) << '\n';
  return cli::kExitError;
}

/// Says what the look over the file found; false when the file is refused.
bool report_check(const d88::FileCheck& check, const char* path, std::ostream& err) {
  const std::string header = std::to_string(d88::kImageHeaderSize);
  if (check.not_d88 == d88::NotD88::kShorterThanHeader) {
    err << kProgramName << ": " << path
        << " is not a D88 file: it is shorter than one image header (" << header << " bytes)\n";
    return false;
  }
  if (check.not_d88 == d88::NotD88::kFirstImageTooSmall) {
    err << kProgramName << ": " << path << " is not a D88 file: its first image records a size of "
        << check.first_image_size << " bytes, less than one image header (" << header
        << " bytes)\n";
    return false;
  }
  if (check.cut_short) {
    err << kProgramName << ": warning: " << path << ": image " << check.cut_short->image
        << " is cut short: it records " << check.cut_short->recorded
        << " bytes, and the file holds " << check.cut_short->held << " from its start\n";
  }
  if (check.images_past_limit) {
    err << kProgramName << ": warning: " << path << " holds more than " << d88::kMaxImages
        << " images; those past the " << d88::kMaxImages << "th are not read\n";
  }
  if (check.read_error != 0) {
    report_read_error(check.read_error, path, err);
    return false;
  }
  return true;
}

/// Lists what the operands ask for, once they are known to be numbers where they must be.
int list(const char* path, int image, int track, Output& out, std::ostream& err) {
  // The listing would be written over the file it lists.
  if (talvenrode::standard_output_is(std::filesystem::u8path(path))) {
    err << kProgramName << ": will not overwrite standard output: it is the D88 file being read\n";
    return cli::kExitError;
  }
  d88::D88File d88;
  if (!talvenrode::open_d88_file(d88, path)) {
    err << kProgramName << ": cannot open " << path << ": " << std::strerror(d88.error()) << '\n';
    return cli::kExitError;
  }
  if (!report_check(d88::check_file(d88), path, err)) return cli::kExitError;
  if (image < 0) {
    return list_images(d88, out) ? cli::kExitOk : report_read_error(d88.error(), path, err);
  }
  if (!d88.select_image(image)) {
    if (d88.error() != 0) return report_read_error(d88.error(), path, err);
    err << kProgramName << ": " << path << " has no image " << image << " (it has "
        << d88.image_count() << ")\n";
    return cli::kExitUsage;
  }
  if (track >= 0) {
    return list_records(d88, track, out) ? cli::kExitOk : report_read_error(d88.error(), path, err);
  }
  const Listing listing = list_tracks(d88, out);
  if (listing == Listing::kReadError) return report_read_error(d88.error(), path, err);
  if (listing == Listing::kCut) {
    err << kProgramName << ": warning: " << path << ": listing of image " << image
        << " cut off after " << kMaxListedRecords << " records\n";
  }
  return cli::kExitOk;
}

int run(int argc, const char* const* argv, Output& out, std::ostream& err) {
  const CommandLine line = parse(argc, argv);
  switch (line.action) {
    case Action::kHelp:
      out.write(kHelp);
      return cli::kExitOk;
    case Action::kVersion:
      out.write(kVersion);
      return cli::kExitOk;
    case Action::kUnknownOption:
      err << kProgramName << ": unknown option: " << line.option << '\n' << kUsage;
      return cli::kExitUsage;
    case Action::kList:
      break;
  }
  const std::vector<const char*>& operands = line.operands;
  if (operands.empty() || operands.size() > 3) {
    err << kUsage;
    return cli::kExitUsage;
  }
  const int image = operands.size() > 1 ? parse_index(operands[1]) : -1;
  if (operands.size() > 1 && image < 0) {
    err << kProgramName << ": not an image number: " << operands[1] << '\n';
    return cli::kExitUsage;
  }
  const int track = operands.size() > 2 ? parse_index(operands[2]) : -1;
  if (operands.size() > 2 && (track < 0 || track >= d88::kTrackCount)) {
    err << kProgramName << ": not a track number (0 to " << d88::kTrackCount - 1
        << "): " << operands[2] << '\n';
    return cli::kExitUsage;
  }
  return list(operands[0], image, track, out, err);
}

}  // namespace

int run_d88info(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  return cli::guarded_run(err, kProgramName, [&] {
    Output output(out);
    int status = run(argc, argv, output, err);
    if (!output.flush()) {
      err << kProgramName << ": cannot write standard output: " << std::strerror(output.error())
          << '\n';
      status = cli::kExitError;
    }
    return status;
  });
}

}  // namespace d88info
