#include "bench/memory.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace bench {
namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

// What the allocator hands out is at least what was asked for; the block's whole size is what it costs, and what
// its release gives back.
std::int64_t size_of(void* block) { return static_cast<std::int64_t>(malloc_usable_size(block)); }

void taken(void* block) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const std::int64_t size = size_of(block);
  const std::int64_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t most = peak.load(std::memory_order_relaxed);
  while (now > most && !peak.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
  }
}

void* allocate(std::size_t size, std::align_val_t alignment) noexcept {
  const auto align = static_cast<std::size_t>(alignment);
  if (size == 0) size = 1;
  void* const block = align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
                          ? std::malloc(size)
                          : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (block) taken(block);
  return block;
}

void* allocate_or_throw(std::size_t size, std::align_val_t alignment) {
  while (true) {
    if (void* const block = allocate(size, alignment)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void release(void* block) noexcept {
  if (!block) return;
  if (counting.load(std::memory_order_relaxed)) held.fetch_sub(size_of(block), std::memory_order_relaxed);
  std::free(block);
}

constexpr auto Plain = std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__};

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

// Every form of `new` and `delete` of the process goes through the counting pair above.
void* operator new(std::size_t size) { return bench::allocate_or_throw(size, bench::Plain); }
void* operator new[](std::size_t size) { return bench::allocate_or_throw(size, bench::Plain); }
void* operator new(std::size_t size, std::align_val_t alignment) { return bench::allocate_or_throw(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return bench::allocate_or_throw(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::allocate(size, bench::Plain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::allocate(size, bench::Plain); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return bench::allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return bench::allocate(size, alignment);
}

void operator delete(void* block) noexcept { bench::release(block); }
void operator delete[](void* block) noexcept { bench::release(block); }
void operator delete(void* block, std::size_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t) noexcept { bench::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { bench::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { bench::release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { bench::release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { bench::release(block); }
