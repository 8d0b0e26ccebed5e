// Writes the seed corpus of the fuzz targets:
//   <dir>/extraction/  D88 files: disks of the game, multi-image files, odd headers
//   <dir>/reader/      reader scripts (fuzz/reader_script.h) over such files
//   <dir>/insert/      edit scripts (fuzz/insert_script.h) against such files
//   <dir>/bps/         sources with BPS patches, or with targets (fuzz/bps_input.h)
// All four directories are emptied first, so the corpus is always exactly what this makes.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fuzz/seeds.h"

namespace {

namespace fs = std::filesystem;

bool write_seeds(const fs::path& directory, const fuzz::Seeds& seeds) {
  std::error_code error;
  fs::remove_all(directory, error);
  fs::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", directory.c_str(), error.message().c_str());
    return false;
  }
  for (const auto& [name, bytes] : seeds) {
    const fs::path path = directory / name;
    if (!d88test::write_file(path.string(), bytes)) {
      std::perror(path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <directory>\n", argc > 0 ? argv[0] : "make-seeds");
    return 1;
  }
  const fs::path root = argv[1];
  return write_seeds(root / "extraction", fuzz::extraction_seeds()) &&
                 write_seeds(root / "reader", fuzz::reader_seeds()) &&
                 write_seeds(root / "insert", fuzz::insert_seeds()) &&
                 write_seeds(root / "bps", fuzz::bps_seeds()) &&
                 write_seeds(root / "text", fuzz::text_seeds())
             ? 0
             : 1;
}
