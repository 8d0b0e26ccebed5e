#ifndef TESTS_LARGEST_ALLOCATION_H
#define TESTS_LARGEST_ALLOCATION_H

#include <atomic>
#include <cstddef>

namespace tests {

/// The largest block operator new was asked for since a test last set this to 0, granted
/// or not: tests/largest_allocation.cpp replaces operator new for the whole test program.
extern std::atomic<std::size_t> largest_allocation;

/// How many blocks operator new was asked for since a test last set this to 0: the work a
/// run does, where time would be a flaky measure of it.
extern std::atomic<std::size_t> allocations;

}  // namespace tests

#endif  // TESTS_LARGEST_ALLOCATION_H
