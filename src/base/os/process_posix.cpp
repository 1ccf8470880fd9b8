#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/os/native.hpp"
#include "base/os/posix.hpp"
#include "base/os/process.hpp"
#include "base/os/thread.hpp"

namespace base::os {

Result<std::string> read_stdin_text() { return native::as_text(posix::read_to_end(STDIN_FILENO)); }

Result<std::size_t> read_stdin(std::span<char> buffer) {
  const ssize_t count = posix::uninterrupted([&] { return read(STDIN_FILENO, buffer.data(), buffer.size()); });
  if (count < 0) return posix::last_error();
  return static_cast<std::size_t>(count);
}

// POSIX streams never translate.
void use_binary_stdio() {}

Result<void, WriteError> write_stdout(std::string_view bytes) {
  const Result<void> written = posix::write_all(STDOUT_FILENO, bytes);
  if (written) return {};
  const bool reader_gone = errno == EPIPE;
  return fail(WriteError{.description = written.error(), .reader_gone = reader_gone});
}

void write_stderr(std::string_view bytes) {
  [[maybe_unused]] const Result<void> written = posix::write_all(STDERR_FILENO, bytes);
}

void survive_failed_writes() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

#if defined(__GLIBC__)
namespace {
// Whether every thread takes its memory from the first thread's heap.
std::atomic<bool> one_heap = false;
}  // namespace
#endif

void reuse_freed_memory() {
#if defined(__GLIBC__)
  constexpr int LargestHeapBlock = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, 2 * LargestHeapBlock);  // as the allocator sets it when it raises the limits itself
  mallopt(M_TOP_PAD, 4 * LargestHeapBlock);
  // A heap of a thread's own reserves 64 MB of address space. Under a limit that leaves too little for a heap and a
  // stack for each processor twice over, the first thread's heap serves every thread, so that what the limit allows
  // is left to the threads' stacks and to the work.
  const std::size_t room_per_thread = LargeStackSize + WholeThreadHeap;
  if (const std::optional<std::size_t> left = address_space_left();
      left && *left / 2 / room_per_thread < processor_count()) {
    mallopt(M_ARENA_MAX, 1);
    one_heap = true;
  }
#endif
}

void grow_thread_heap(std::size_t bytes) {
#if defined(__GLIBC__)
  // A heap of a thread other than the first is reserved as 64 MB of address space and made usable piece by piece.
  // Blocks below the mapping threshold that `reuse_freed_memory` sets come from it; freed again, they leave it usable
  // up to where they reached, and their pages are given back as usual. A little of the heap holds its own records.
  // The heap that all threads share, under a tight limit, grows otherwise: room it takes beside the first thread's
  // heap stays taken.
  if (one_heap) return;
  constexpr std::size_t Block = (std::size_t{1} << 20) - (std::size_t{64} << 10);
  constexpr std::size_t MostBlocks = (WholeThreadHeap >> 20) - 2;
  void* blocks[MostBlocks];
  const std::size_t count = std::min(MostBlocks, bytes / Block);
  for (std::size_t at = 0; at < count; ++at) blocks[at] = std::malloc(Block);
  for (std::size_t at = 0; at < count; ++at) std::free(blocks[at]);
#else
  static_cast<void>(bytes);
#endif
}

void prefer_large_pages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;
  constexpr std::uintptr_t Page = std::uintptr_t{4} << 10;
  if (size < LargePage) return;
  // Only whole pages can be advised, and the system backs with large pages the aligned stretches of 2 MB inside them.
  // The advice covers every page the block touches: a large block is a mapping of its own that begins with the
  // allocator's header and ends in a part of a page, and advice to its inner pages alone would split that mapping in
  // three, which the allocator can no longer grow or shrink by moving its pages but copies instead.
  const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(Page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + Page - 1) & ~(Page - 1);
  // Advice that is not taken changes nothing but the speed.
  if (end > start) static_cast<void>(madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE));
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

void* resize_own_room(void* data, std::size_t old_size, std::size_t new_size) {
  if (new_size == 0) {
    if (data) munmap(data, old_size);
    return nullptr;
  }
#if defined(__linux__)
  void* const room = data ? mremap(data, old_size, new_size, MREMAP_MAYMOVE)
                          : mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) throw std::bad_alloc();
#else
  void* const room = mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) throw std::bad_alloc();
  if (data) {
    std::memcpy(room, data, std::min(old_size, new_size));
    munmap(data, old_size);
  }
#endif
  return room;
}

std::optional<std::size_t> address_space_left() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
#if defined(__linux__)
  // The first number is the size of every mapping, in pages.
  std::FILE* const statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return std::nullopt;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  if (!read) return std::nullopt;
  const std::uint64_t mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return mapped >= limit.rlim_cur ? 0 : static_cast<std::size_t>(limit.rlim_cur - mapped);
#else
  return std::nullopt;
#endif
}

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return value;
}

std::uint32_t process_id() { return getpid(); }

bool process_running(std::uint32_t id) {
  // A process of another user answers EPERM; one that has ended, ESRCH.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

}  // namespace base::os
