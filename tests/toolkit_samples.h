#ifndef TESTS_TOOLKIT_SAMPLES_H
#define TESTS_TOOLKIT_SAMPLES_H

// The D88 files that the end-to-end tests of talvenrode's command line, list and extract
// read, and the fixture they run in.

#include <cstddef>
#include <string>

#include "testing/image_builder.h"
#include "tests/command_test.h"
#include "tests/message_text.h"

/// `bytes`, of which only the first `readable` arrive, at full size.
d88test::Bytes cut_short(const d88test::Bytes& bytes, std::size_t readable);

/// Two disks of the game and between them an image that is not one.
struct Sample {
  d88test::Bytes f0000 = d88test::pattern(300, 1);
  d88test::Bytes f001a = d88test::pattern(0x123, 2);
  d88test::Bytes f1005 = d88test::pattern(0x1400, 4);
  d88test::Bytes d88 = d88test::concat(
      {d88test::GameDiskBuilder()
           .name("DISK ONE")
           .file(0, 0, 0, f0000)
           .file(26, 12, 0x1A, f001a)
           .build(),
       d88test::ImageBuilder().name("OTHER").build(),
       d88test::GameDiskBuilder().name("DISK TWO").disk_number(2).file(5, 40, 0, f1005).build()});
};

/// A damaged disk of the game, an image whose label differs and one without a catalogue.
struct Mixed {
  d88test::Bytes intact = d88test::pattern(300, 1);
  d88test::Bytes partly = d88test::pattern(0x1000, 2);  // 2560 of its bytes lie before a missing R4
  d88test::Bytes d88;
  std::size_t first_size = 0;

  Mixed();
};

class ToolkitTest : public CommandTest {
 protected:
  ToolkitTest() : CommandTest(TALVENRODE_PATH) {}

  /// What extract says of an image of the input that is not a disk of the game.
  std::string skipped(const std::string& image, const std::string& why,
                      const std::string& file = "") const {
    return "talvenrode: " + native(file.empty() ? input() : file) + ": " + image +
           " is not a disk of the game (" + why + "); nothing is extracted from it\n";
  }
};

#endif  // TESTS_TOOLKIT_SAMPLES_H
