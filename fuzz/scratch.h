#ifndef FUZZ_SCRATCH_H
#define FUZZ_SCRATCH_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

/// A directory of this process's own under the temporary directory, made on first use and
/// removed at a normal exit: `input.d88` holds the input being run, `work/` is the empty
/// directory an extraction runs in. Nothing else may ever appear in it.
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

/// Makes `directory` the working directory for the guard's lifetime. The extraction writes
/// below the working directory, but libFuzzer resolves its corpus paths against it between
/// runs, so it is only ever changed for the length of one run.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory);
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  ~InDirectory();

 private:
  std::filesystem::path previous_;
};

}  // namespace fuzz

#endif  // FUZZ_SCRATCH_H
