#ifndef PLATFORM_INPUT_STREAM_H
#define PLATFORM_INPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace talvenrode {

/// A file read from its start to its end as its bytes come, the only way a pipe can be
/// read: standard input, or a path that names a FIFO, a pipe or a character device. It is
/// read in as far as its reader asks, so what it costs is what the reader asks for.
class InputStream {
 public:
  InputStream() = default;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  ~InputStream();

  /// Standard input, as bytes (on Windows, in binary mode). Returns 0.
  int open_standard_input();
  /// The file at `path`, opened so that a FIFO with no writer does not hold the open up:
  /// it is read as ended. Returns 0, or the errno-style reason it cannot be opened.
  int open(const std::filesystem::path& path);

  /// Whether it is a terminal (on Windows, a console), which would have a reader wait for
  /// someone to type.
  bool is_terminal() const;

  /// Appends to `bytes` what comes until it holds `size` bytes, or the stream ends. Returns
  /// 0, or the errno-style reason of a failed read, after which `bytes` holds what came
  /// before it.
  int read_until(std::vector<std::uint8_t>& bytes, std::size_t size);
  /// Whether a read met the end of the stream.
  bool ended() const { return ended_; }

 private:
  int fd_ = -1;
  bool owned_ = false;  // opened here, so closed here
  bool ended_ = false;
};

/// A path that names the file standard input reads from, for telling whether an output
/// would replace it; empty where the system gives none.
std::filesystem::path standard_input_path();

}  // namespace talvenrode

#endif  // PLATFORM_INPUT_STREAM_H
