#ifndef TOOLKIT_MESSAGES_H
#define TOOLKIT_MESSAGES_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error_number.h"
#include "platform/path_text.h"  // shown_path, shown_root
#include "view/numbers.h"
#include "wording/words.h"

namespace talvenrode::toolkit {

using wording::reason;

/// What a subcommand says on standard error. Every line starts with "talvenrode: " and
/// names the file it is about.
class Messages {
 public:
  explicit Messages(std::ostream& err) : err_(err) {}

  /// Something could not be done: the subcommand fails.
  void error(const std::string& text);
  /// Something was done, but not as well as asked.
  void warning(const std::string& text);
  /// Something the user may want to know of, and nothing wrong.
  void note(const std::string& text);

  bool failed() const { return failed_; }
  /// The text of every warning so far, in order, as it followed "warning: ".
  const std::vector<std::string>& warnings() const { return warnings_; }

  /// Writes `text` to `out` and flushes it; says so, as an error, when it did not arrive.
  /// When the reader of the pipe it goes to has gone, the program ends there, quietly.
  void print(std::ostream& out, const std::string& text);

 private:
  std::ostream& err_;
  bool failed_ = false;
  std::vector<std::string> warnings_;
};

}  // namespace talvenrode::toolkit

#endif  // TOOLKIT_MESSAGES_H
