// Writes the D88 files that the browser test of the player's page opens, into the
// directory named: the shared disk of six files, the same with two files edited (what a
// patch is made to), three other dumps of it for the patch to be carried over to or
// refused on, and a file of five images; and the six files' disk with a file grown and
// moved (what a second patch is made to), with two dumps that hold a save area where the
// patch moves it. The test asks the talvenrode command what it says of each.
//   talvenrode-page-fixtures DIR

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/image_builder.h"
#include "tests/six_file_disk.h"

namespace {

using d88test::Bytes;
namespace six = six_file_disk;

constexpr std::size_t kWriteProtect = 0x1A;  // of the image header

/// The six files' disk and a second disk of the game named in Shift_JIS, so that the page
/// shows a name decoded as the command line decodes it; `edit` changes the first disk's
/// files, `bend` its records.
Bytes dump(void (*edit)(d88test::GameDiskBuilder&) = nullptr,
           void (*bend)(d88test::ImageBuilder&) = nullptr) {
  d88test::GameDiskBuilder first = six::game_disk();
  if (edit != nullptr) edit(first);
  d88test::ImageBuilder image = first.image();
  if (bend != nullptr) bend(image);
  // "\x83\x5E\x83\x8B\x83\x94\x83\x47\x83\x93" is "タルヴエン" (katakana).
  d88test::GameDiskBuilder second = six::game_disk("\x83\x5E\x83\x8B\x83\x94\x83\x47\x83\x93 2");
  second.disk_number(2);
  return d88test::concat({image.build(), second.build()});
}

/// File 0, which both patches change, as neither patch's source has it.
void file_0_differs(d88test::GameDiskBuilder& disk) {
  disk.file(0, 3, 0x00, six::flipped(six::kFile0, 20));
}

/// A save area of the dump's own on track 5, sector 1, the first unit of which is where
/// the moved file lands: bytes that no catalogue entry explains.
void save_area(d88test::ImageBuilder& image) {
  image.track_at(5).records()[0].data = d88test::pattern(1024, 40);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: talvenrode-page-fixtures DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  Bytes protect = dump();
  protect[kWriteProtect] = 0x10;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"six.d88", dump()},
      // What the patch makes: files 0 and 3 edited.
      {"six-translated.d88", dump([](d88test::GameDiskBuilder& disk) {
         disk.file(0, 3, 0x00, six::flipped(six::kFile0, 10))
             .file(3, 4, 0x08, six::flipped(six::kFile3, 0));
       })},
      // Another write-protect flag: carried over, with a warning.
      {"six-protected.d88", protect},
      // File 5, which the patch does not change, differs: carried over, with a warning.
      {"six-other.d88", dump([](d88test::GameDiskBuilder& disk) {
         disk.file(5, 10, 0x01, six::flipped(six::kFile5, 7));
       })},
      // More images than the page shows the tables of at once.
      {"five.d88", d88test::concat({dump(), dump(), six::game_disk("TALVENRODE 5").build()})},
      // File 0, which the patch changes, differs: refused.
      {"six-refused.d88", dump(file_0_differs)},
      // What the second patch makes: file 0 edited as before, and file 3 grown past its
      // room to 1,500 bytes and moved to the free track 5; its old place keeps its bytes.
      {"six-moved.d88", dump([](d88test::GameDiskBuilder& disk) {
         disk.file(0, 3, 0x00, six::flipped(six::kFile0, 10))
             .file(3, 5, 0x00, d88test::pattern(1500, 41));
       })},
      // A save area where the second patch moves file 3: refused, but --relocate places it
      // in free space instead.
      {"six-saved.d88", dump(nullptr, save_area)},
      // The same, and file 0 differs, which --relocate does not mend: refused.
      {"six-saved-other.d88", dump(file_0_differs, save_area)},
  };
  for (const auto& [name, bytes] : files) {
    if (!d88test::write_file(dir / name, bytes)) {
      std::fprintf(stderr, "talvenrode-page-fixtures: cannot write %s\n",
                   (dir / name).string().c_str());
      return 1;
    }
  }
  return 0;
}
