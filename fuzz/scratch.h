#ifndef FUZZ_SCRATCH_H
#define FUZZ_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

/// A directory of this process's own under the temporary directory, made on first use and
/// removed at a normal exit: `input.d88` holds the input being run, `work/` is the empty
/// directory an extraction writes into. Nothing else may ever appear in it.
class Scratch {
 public:
  static Scratch& get();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

  const std::filesystem::path& root() const { return root_; }
  const std::string& input_path() const { return input_path_; }
  const std::filesystem::path& work() const { return work_; }

  void write_input(const std::uint8_t* data, std::size_t size);
  /// Empties `work/` for the next run.
  void clear_work();

 private:
  Scratch();

  std::filesystem::path root_;
  std::string input_path_;
  std::filesystem::path work_;
};

}  // namespace fuzz

#endif  // FUZZ_SCRATCH_H
