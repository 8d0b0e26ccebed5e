// The benchmark: the commands against the least work their outputs take, and on inputs
// crafted to cost them as much as they can.
//
//   talvenrode-bench --extractor PATH --baseline PATH --toolkit PATH --info PATH
//                    --insert-baseline PATH --work DIR [--runs N] [--only CASE]
//
// It prints every figure beside its target; the exit status is 1 only when a run went
// wrong, 2 for a wrong command line.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/cases.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  CLI::App app("Times the talvenrode commands against the least work their outputs take.",
               "talvenrode-bench");
  const auto program = [&app](const char* name, std::string& path, const char* what) {
    app.add_option(name, path, what)->required()->check(CLI::ExistingFile);
  };
  program("--extractor", options.extractor, "talvenrode-extract");
  program("--baseline", options.baseline, "the extraction baseline");
  program("--toolkit", options.toolkit, "talvenrode");
  program("--info", options.info, "d88info");
  program("--insert-baseline", options.insert_baseline, "the insert baseline");
  app.add_option("--work", options.work, "Scratch directory (made, and emptied afterwards)")
      ->required();
  app.add_option("--runs", options.runs, "Alternated runs of each program")
      ->check(CLI::Range(bench::kMinRuns, 1000));
  std::string only;
  app.add_option("--only", only, "Run just this case (the machine is still described)")
      ->check(CLI::IsMember(
          {"extraction", "insert", "relocate", "patch", "collision", "hostile", "verify", "text"}));
  CLI11_PARSE(app, argc, argv);
  for (std::string* path : {&options.extractor, &options.baseline, &options.toolkit, &options.info,
                            &options.insert_baseline}) {
    *path = fs::absolute(*path).string();
  }
  options.work = fs::absolute(options.work);

  fs::create_directories(options.work);
  bench::print_machine(options);
  bench::RealCost real;
  const auto wanted = [&only](const char* name) { return only.empty() || only == name; };
  bool ok = true;
  // The hostile cases weigh the real file's cost, which the extraction case measures.
  if (wanted("extraction") || wanted("hostile")) {
    ok = bench::run_extraction_case(options, bench::kSmallFiles, 1.10, &real);
  }
  if (wanted("extraction")) {
    ok = ok && bench::run_extraction_case(options, bench::kLargeFiles, 1.25, nullptr);
  }
  if (wanted("insert")) ok = ok && bench::run_insert_case(options);
  if (wanted("relocate")) ok = ok && bench::run_relocate_case(options);
  if (wanted("patch")) ok = ok && bench::run_patch_case(options);
  if (wanted("collision")) ok = ok && bench::run_collision_case(options);
  if (wanted("hostile")) ok = ok && bench::run_hostile_cases(options, real);
  if (wanted("verify")) ok = ok && bench::run_verify_case(options);
  if (wanted("text")) ok = ok && bench::run_text_case(options);
  return ok ? 0 : 1;
}
