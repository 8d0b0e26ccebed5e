#ifndef CLI_ARGUMENTS_H
#define CLI_ARGUMENTS_H

#include <string>
#include <vector>

namespace cli {

/// The command line as UTF-8 strings. On Windows they come from the wide-character
/// command line, since `main`'s own arguments are in the user's code page, which may not
/// hold a file's name; elsewhere they are `main`'s arguments as they are.
class Arguments {
 public:
  Arguments(int argc, char** argv);
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  int count() const { return static_cast<int>(strings_.size()); }
  /// `count()` strings, followed by a null pointer as in `main`'s argv.
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<const char*> pointers_;
};

}  // namespace cli

#endif  // CLI_ARGUMENTS_H
