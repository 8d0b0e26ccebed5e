// The benchmark's 64-disk workload for the page's figures, from the benchmark's own code:
//   talvenrode-page-workload DIR          writes the many-small-files workload into DIR
//   talvenrode-page-workload --edit ROOT  flips the middle byte of every file below ROOT

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/workload.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--edit") == 0) {
    std::uint64_t bytes = 0;
    return bench::edit_every_file(argv[2], bytes) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: talvenrode-page-workload DIR | --edit ROOT\n");
    return 2;
  }
  bench::WorkloadPaths paths;
  bench::WorkloadFacts facts;
  if (!bench::write_workload(bench::kSmallFiles, argv[1], paths, facts)) return 1;
  std::printf("%s\n", paths.d88.string().c_str());
  return 0;
}
