#include "bench/memory.hpp"

#include <atomic>
#include <cstddef>

#include <malloc.h>

// The allocator's own entry points, which the counting ones below pass every request on to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace bench {
namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

// A block's whole size is what it costs and what its release gives back, which may be more than was asked for.
std::int64_t size_of(void* block) { return block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0; }

void count(std::int64_t change) {
  const std::int64_t now = held.fetch_add(change, std::memory_order_relaxed) + change;
  std::int64_t most = peak.load(std::memory_order_relaxed);
  while (now > most && !peak.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
  }
}

void* taken(void* block) {
  if (counting.load(std::memory_order_relaxed)) count(size_of(block));
  return block;
}

}  // namespace

HeldMemory::HeldMemory() {
  held = 0;
  peak = 0;
  counting = true;
}

HeldMemory::~HeldMemory() { counting = false; }

double HeldMemory::bytes() const { return static_cast<double>(held.load()); }

double HeldMemory::peak_bytes() const { return static_cast<double>(peak.load()); }

void HeldMemory::restart_peak() { peak = held.load(); }

}  // namespace bench

// Every allocation of the process, `new` and `delete` included, comes through here.
extern "C" {

void* malloc(std::size_t size) { return bench::taken(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) { return bench::taken(__libc_calloc(count, size)); }

void* aligned_alloc(std::size_t alignment, std::size_t size) { return bench::taken(__libc_memalign(alignment, size)); }

void* memalign(std::size_t alignment, std::size_t size) { return bench::taken(__libc_memalign(alignment, size)); }

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* const room = __libc_memalign(alignment, size);
  if (!room && size != 0) return 12;  // ENOMEM
  *block = bench::taken(room);
  return 0;
}

void* realloc(void* block, std::size_t size) {
  if (!bench::counting.load(std::memory_order_relaxed)) return __libc_realloc(block, size);
  const std::int64_t before = bench::size_of(block);
  void* const moved = __libc_realloc(block, size);
  // A failed call leaves the block as it was; one that asked for no bytes may have freed it.
  if (moved || size == 0) bench::count(bench::size_of(moved) - before);
  return moved;
}

void free(void* block) {
  if (bench::counting.load(std::memory_order_relaxed)) bench::count(-bench::size_of(block));
  __libc_free(block);
}

}  // extern "C"
