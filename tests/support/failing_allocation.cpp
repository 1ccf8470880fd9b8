#include "tests/support/failing_allocation.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the one that fails; 0 while disarmed.
std::atomic<std::size_t> allocations_left{0};
std::atomic<bool> allocation_failed{false};
std::atomic<std::size_t> smallest_failing{0};

}  // namespace

namespace support {

FailingAllocation::FailingAllocation(std::size_t count, std::size_t least) {
  allocation_failed.store(false);
  smallest_failing.store(least);
  allocations_left.store(count);
}

FailingAllocation::~FailingAllocation() { allocations_left.store(0); }

bool FailingAllocation::failed() const { return allocation_failed.load(); }

}  // namespace support

// Every form but the aligned ones is replaced, so that a sanitizer, which would answer the forms left alone itself,
// sees only `malloc` and `free` for them. The aligned forms stay the sanitizer's, new and delete alike.
void* operator new(std::size_t size) {
  std::size_t now = allocations_left.load(std::memory_order_relaxed);
  if (size < smallest_failing.load(std::memory_order_relaxed)) now = 0;
  while (now != 0) {
    if (allocations_left.compare_exchange_weak(now, now - 1)) {
      if (now == 1) {
        allocation_failed.store(true);
        throw std::bad_alloc();
      }
      break;
    }
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }

void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
