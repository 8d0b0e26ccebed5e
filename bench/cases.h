#ifndef BENCH_CASES_H
#define BENCH_CASES_H

// The benchmark's cases, in the order it runs them. Each prints its figures beside their
// targets and returns false only when a run went wrong.

#include "bench/runner.h"
#include "bench/workload.h"

namespace bench {

/// The classic extractor on 64 disks of `shape`, against the least work its output takes;
/// its median time and the file's size go into `real` when asked for.
bool run_extraction_case(const Options& options, const DiskShape& shape, double time_target,
                         RealCost* real);

/// Every command that reads a D88 file, on each crafted input, against ten times what
/// extracting a real file costs per byte of input.
bool run_hostile_cases(const Options& options, const RealCost& real);

/// talvenrode insert putting back every file of the small-files workload, each edited,
/// against a program that does the same reads and writes and nothing else, and against
/// talvenrode extract making the same files.
bool run_insert_case(const Options& options);

/// talvenrode insert --relocate moving every file of a workload with free tracks, each one
/// unit longer, against a plain insert of the same files each edited in one byte.
bool run_relocate_case(const Options& options);

/// talvenrode patch create and apply on the small-files workload with every file edited,
/// against talvenrode extract on the same file; their memory and the patch's size.
bool run_patch_case(const Options& options);

/// talvenrode insert refusing files that all collide, on more and more disks: one line a
/// file, in time per file that stays the same.
bool run_collision_case(const Options& options);

/// talvenrode verify of the 64-disk file against a DAT of 10,000 entries that it matches
/// none of, against md5sum plus sha1sum over the bytes it must hash.
bool run_verify_case(const Options& options);
/// talvenrode text dump of every file of the small-files workload with a string written into
/// each, against talvenrode extract; text insert of every entry edited against insert of the
/// same files.
bool run_text_case(const Options& options);

}  // namespace bench

#endif  // BENCH_CASES_H
