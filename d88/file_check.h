#ifndef D88_FILE_CHECK_H
#define D88_FILE_CHECK_H

#include <cstdint>
#include <optional>

namespace d88 {

class D88File;

/// Why an open file is plainly not a D88 file.
enum class NotD88 {
  kNone,
  kShorterThanHeader,   // it holds no whole image header (an empty file among them)
  kFirstImageTooSmall,  // its first image records a size below one image header
};

/// The last image records more bytes than the file holds from its start.
struct CutShort {
  int image = 0;
  std::int64_t recorded = 0;  // its recorded disk size
  std::int64_t held = 0;      // the bytes the file holds from its start
};

/// What a look over a D88 file found, for a front end to say.
struct FileCheck {
  NotD88 not_d88 = NotD88::kNone;
  std::int32_t first_image_size = 0;  // as recorded, with kFirstImageTooSmall
  /// Quirks that the reader passes over silently; looked for only in a file not refused.
  std::optional<CutShort> cut_short;
  bool images_past_limit = false;  // another whole image header follows the kMaxImages-th
  /// An errno value when a read failed while looking, else 0. Whatever was found before
  /// the failure stands.
  int read_error = 0;

  bool refused() const { return not_d88 != NotD88::kNone || read_error != 0; }
};

/// Looks over `d88`, just opened: refuses what is plainly not a D88 file and finds the
/// quirks of real files (trailing bytes after the last image are none). Selects images to
/// look at them; which one is current afterwards is not said.
FileCheck check_file(D88File& d88);

}  // namespace d88

#endif  // D88_FILE_CHECK_H
