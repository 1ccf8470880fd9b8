#include <cerrno>
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "base/os/process.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base::os {
namespace {

#if defined(__linux__)
// A large block from the allocator is a mapping of its own that starts with the allocator's header, and it grows or
// shrinks by remapping its pages, which the system refuses for a range that spans more than one mapping. Advice given
// to the block's inner pages alone would split the mapping in three, and every growth of a long token list or output
// would then copy it.
TEST(LargePages, AnAdvisedBlockStillGrowsByRemappingItsPages) {
  constexpr std::size_t Size = std::size_t{8} << 20;
  constexpr std::size_t Header = 16;
  for (const std::size_t tail : {std::size_t{0}, std::size_t{100}}) {
    const std::size_t mapped = Size + 4096 * (tail > 0);
    void* const base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(base, MAP_FAILED);
    auto* const block = static_cast<std::byte*>(base) + Header;
    const std::size_t size = Size - Header + tail;
    std::memset(block, 7, size);
    prefer_large_pages(block, size);
    void* const grown = mremap(base, mapped, 2 * mapped, MREMAP_MAYMOVE);
    ASSERT_NE(grown, MAP_FAILED) << "tail " << tail << ": " << std::strerror(errno);
    EXPECT_EQ(static_cast<std::byte*>(grown)[Header + size - 1], std::byte{7});
    munmap(grown, 2 * mapped);
  }
}
#endif

}  // namespace
}  // namespace base::os
