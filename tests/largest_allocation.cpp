// operator new for the test program, the standard one but for noting the largest block
// asked for (tests/largest_allocation.h). In a file of its own, so that no call of new
// is compiled beside the operator delete that frees what it returns.

#include "tests/largest_allocation.h"

#include <cstdlib>
#include <new>

namespace tests {

std::atomic<std::size_t> largest_allocation{0};
std::atomic<std::size_t> allocations{0};

}  // namespace tests

void* operator new(std::size_t size) {
  tests::allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = tests::largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !tests::largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// The standard library asks for temporary buffers with the nothrow form, and frees them
// with the plain delete below: all of them must come from malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
