// The insert benchmark's baseline: the reads and writes that putting edited files back
// takes, and nothing else. It reads the D88 file with one read, lists the edit directory
// and the image directories in it, opens and reads each edited file once, copies it into
// the new file's bytes, and writes those bytes to a temporary file beside the output,
// flushed and renamed over it, as insert does.
//
//   talvenrode-bench-insert-baseline <d88file> <edit directory> <output>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool fail(const std::string& what) {
  std::perror(what.c_str());
  return false;
}

/// Reads each file of `directory` and copies it into `output` from `at` on, wrapping.
bool read_files(const std::string& directory, std::vector<char>& output, std::size_t& at,
                std::vector<std::string>* subdirectories) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return fail(directory);
  std::vector<char> buffer(65536 + 1);
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    if (entry->d_type == DT_DIR) {
      if (subdirectories != nullptr) subdirectories->push_back(path);
      continue;
    }
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return fail(path);
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    if (got < 0) return fail(path);
    for (ssize_t i = 0; i < got; ++i, ++at)
      output[at % output.size()] = buffer[static_cast<std::size_t>(i)];
  }
  closedir(dir);
  return true;
}

bool write_beside(const std::string& output, const std::vector<char>& bytes) {
  const std::string temporary = output + ".baseline.tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return fail(temporary);
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool flushed = fsync(fd) == 0;
  if (close(fd) != 0 || !written || !flushed) return fail(temporary);
  return rename(temporary.c_str(), output.c_str()) == 0 ? true : fail(output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: %s <d88file> <edit directory> <output>\n",
                 argc > 0 ? argv[0] : "insert-baseline");
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return fail(argv[1]), 1;
  std::vector<char> bytes(static_cast<std::size_t>(info.st_size));
  if (read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return fail(argv[1]), 1;
  }
  close(fd);
  std::size_t at = 0;
  std::vector<std::string> images;
  if (bytes.empty() || !read_files(argv[2], bytes, at, &images)) return 1;
  for (const std::string& image : images) {
    if (!read_files(image, bytes, at, nullptr)) return 1;
  }
  return write_beside(argv[3], bytes) ? 0 : 1;
}
