#include "tests/support/failing_allocation.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/room.hpp"

namespace {

// Allocations left before the one that fails; 0 while disarmed.
std::atomic<std::size_t> allocations_left{0};
std::atomic<bool> allocation_failed{false};
std::atomic<std::size_t> smallest_failing{0};

// The random mode: one allocation in `random_one_in` fails while it is not 0.
std::atomic<std::uint32_t> random_one_in{0};
std::atomic<std::uint64_t> random_seed{0};
std::atomic<std::uint64_t> random_draws{0};
std::atomic<std::size_t> random_failures{0};
// Memory that runs out stays short for a while: the allocations right after a failure, on every thread, fail too.
constexpr std::size_t ShortageLength = 32;
std::atomic<std::size_t> random_shortage{0};

// The draws are numbered across all threads, so that no thread needs a generator of its own.
bool draw_fails() {
  const std::uint32_t one_in = random_one_in.load(std::memory_order_relaxed);
  if (one_in == 0) return false;
  // splitmix64 of the seed and the draw's number.
  std::uint64_t mixed = random_seed.load(std::memory_order_relaxed) +
                        (random_draws.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ULL;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
  mixed ^= mixed >> 31;
  std::size_t shortage = random_shortage.load(std::memory_order_relaxed);
  while (shortage != 0 && !random_shortage.compare_exchange_weak(shortage, shortage - 1)) {
  }
  if (shortage == 0 && mixed % one_in != 0) return false;
  if (shortage == 0) random_shortage.store(ShortageLength, std::memory_order_relaxed);
  random_failures.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// The rooms that the large structures take from the system allocator fail as `operator new` does.
bool room_fails(std::size_t size) { return size >= smallest_failing.load(std::memory_order_relaxed) && draw_fails(); }

}  // namespace

namespace support {

FailingAllocation::FailingAllocation(std::size_t count, std::size_t least) {
  allocation_failed.store(false);
  smallest_failing.store(least);
  allocations_left.store(count);
}

FailingAllocation::~FailingAllocation() { allocations_left.store(0); }

bool FailingAllocation::failed() const { return allocation_failed.load(); }

RandomlyFailingAllocation::RandomlyFailingAllocation(std::uint64_t seed, std::uint32_t one_in, std::size_t least) {
  random_failures.store(0);
  random_draws.store(0);
  random_shortage.store(0);
  random_seed.store(seed);
  smallest_failing.store(least);
  random_one_in.store(one_in);
  base::refuse_rooms(room_fails);
}

RandomlyFailingAllocation::~RandomlyFailingAllocation() {
  base::refuse_rooms(nullptr);
  random_one_in.store(0);
}

std::size_t RandomlyFailingAllocation::failures() const { return random_failures.load(); }

}  // namespace support

// Every form but the aligned ones is replaced, so that a sanitizer, which would answer the forms left alone itself,
// sees only `malloc` and `free` for them. The aligned forms stay the sanitizer's, new and delete alike.
void* operator new(std::size_t size) {
  std::size_t now = allocations_left.load(std::memory_order_relaxed);
  const bool small = size < smallest_failing.load(std::memory_order_relaxed);
  if (small) now = 0;
  if (!small && draw_fails()) throw std::bad_alloc();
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
