// talvenrode verify of the 64-disk small-files workload against a DAT of 10,000 entries,
// each with a whole-file and a normalised identity, none of which the dump matches: the
// worst case, every identity taken and every entry looked at. Against md5sum plus sha1sum
// over the bytes verify must hash: the file, and each image's normalised form, written
// out for them.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "d88/d88_file.h"
#include "identity/canonical.h"
#include "identity/digest.h"
#include "testing/image_builder.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using d88test::Bytes;

constexpr double kTimesHashing = 1.5;
constexpr int kEntries = 10000;

std::string hex_of(const Bytes& bytes) { return talvenrode::hex_text(bytes.data(), bytes.size()); }

/// A Logiqx DAT of `kEntries` one-disk dumps of the sizes of `file` and its images'
/// normalised forms, whose hashes are a pattern's, so that sizes match and hashes do not.
std::string dat_of(std::uint64_t file_size, const std::vector<std::uint64_t>& image_sizes) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<datafile>\n\t<header><name>bench</name><description>bench"
      "</description><version>1</version><author>bench</author></header>\n";
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "dump" + std::to_string(i) + ".d88";
    const Bytes hashes = d88test::pattern(4 + 16 + 20, static_cast<std::uint32_t>(i));
    const auto rom = [&](const std::string& rom_name, std::uint64_t size, std::uint32_t salt) {
      Bytes h = hashes;
      h[0] ^= static_cast<std::uint8_t>(salt);
      return "\t\t<rom name=\"" + rom_name + "\" size=\"" + std::to_string(size) + "\" crc=\"" +
             hex_of(Bytes(h.begin(), h.begin() + 4)) + "\" md5=\"" +
             hex_of(Bytes(h.begin() + 4, h.begin() + 20)) + "\" sha1=\"" +
             hex_of(Bytes(h.begin() + 20, h.end())) + "\"/>\n";
    };
    text += "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n" +
            rom(name, file_size, 0) +
            rom(name + "#0.normalised.d88",
                image_sizes[static_cast<std::size_t>(i) % image_sizes.size()], 1) +
            "\t</game>\n";
  }
  return text + "</datafile>\n";
}

/// Each image's normalised form of the D88 file `d88`, one after another.
bool canonical_forms(const Bytes& d88, Bytes& forms, std::vector<std::uint64_t>& sizes) {
  d88::D88File file;
  file.open_memory(d88.data(), d88.size());
  Bytes form;
  for (int i = 0; i < file.image_count(); ++i) {
    if (talvenrode::canonical_image(file, i, form) != talvenrode::CanonicalResult::kMade) {
      return false;
    }
    sizes.push_back(form.size());
    forms.insert(forms.end(), form.begin(), form.end());
  }
  return !sizes.empty();
}

}  // namespace

bool run_verify_case(const Options& options) {
  const fs::path dir = options.work / "verify";
  fresh_directory(dir);
  WorkloadPaths paths;
  WorkloadFacts facts;
  if (!write_workload(kSmallFiles, dir, paths, facts)) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", dir.c_str());
    return false;
  }
  const Bytes d88 = d88test::read_file(paths.d88);
  Bytes forms;
  std::vector<std::uint64_t> sizes;
  if (!canonical_forms(d88, forms, sizes)) {
    std::fprintf(stderr, "cannot make the normalised forms of %s\n", paths.d88.c_str());
    return false;
  }
  const fs::path canonical = dir / "normalised.bin";
  const fs::path dat = dir / "entries.dat";
  const std::string dat_text = dat_of(d88.size(), sizes);
  if (!d88test::write_file(canonical, forms) ||
      !d88test::write_file(dat, Bytes(dat_text.begin(), dat_text.end()))) {
    std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
    return false;
  }
  const std::string md5sum = find_on_path("md5sum"), sha1sum = find_on_path("sha1sum");
  if (md5sum.empty() || sha1sum.empty()) {
    std::fprintf(stderr, "md5sum and sha1sum (coreutils) are needed\n");
    return false;
  }
  Timings verify_times, md5_times, sha1_times;
  const std::vector<std::string> verify = {options.toolkit, "verify", paths.d88.string(), "--dat",
                                           dat.string()};
  for (int run = 0; run < options.runs; ++run) {
    for (int turn = 0; turn < 3; ++turn) {
      RunCost cost;
      switch ((run + turn) % 3) {
        case 0:
          // Not verified, as no entry matches: exit status 1, nothing on standard error.
          if (!run_ok(verify, dir, dir, "verify", cost, {1})) return false;
          verify_times.add(cost);
          break;
        case 1:
          if (!run_ok({md5sum, paths.d88.string(), canonical.string()}, dir, dir, "md5sum", cost)) {
            return false;
          }
          md5_times.add(cost);
          break;
        default:
          if (!run_ok({sha1sum, paths.d88.string(), canonical.string()}, dir, dir, "sha1sum",
                      cost)) {
            return false;
          }
          sha1_times.add(cost);
      }
    }
  }
  const double hashed = static_cast<double>(d88.size() + forms.size()) / kMiB;
  std::printf(
      "\nverify: the %d-disk file (%.1f MiB) against a DAT of %d entries (%.1f MiB), "
      "each a whole file and a normalised image, none matching\n",
      kDisksPerFile, static_cast<double>(d88.size()) / kMiB, kEntries,
      static_cast<double>(dat_text.size()) / kMiB);
  verify_times.print("verify");
  md5_times.print("md5sum");
  sha1_times.print("sha1sum");
  const double yardstick = md5_times.median_wall() + sha1_times.median_wall();
  const double ratio = verify_times.median_wall() / yardstick;
  std::printf("  bytes to hash: %.1f MiB (the file and its %zu normalised images)\n", hashed,
              sizes.size());
  std::printf("  verify %.3f s = %.2f x md5sum + sha1sum %.3f s (target <= %.1f: %s)\n",
              verify_times.median_wall(), ratio, yardstick, kTimesHashing,
              verdict(ratio <= kTimesHashing));
  fs::remove_all(dir);
  return true;
}

}  // namespace bench
