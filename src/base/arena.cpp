#include "base/arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/os/process.hpp"

namespace base {
namespace {

constexpr std::size_t SmallestBlock = std::size_t{4} << 10;
// Below the size from which the system allocator maps fresh pages, so that the next file reuses the blocks.
constexpr std::size_t LargestBlock = std::size_t{64} << 10;

}  // namespace

std::size_t Arena::size_of(const Block* block) {
  return static_cast<std::size_t>(block->end - reinterpret_cast<const std::byte*>(block));
}

void Arena::free_all(Block* newest) {
  while (Block* const block = newest) {
    newest = block->previous;
    std::free(block);
  }
}

Arena::~Arena() {
  free_all(newest_);
  free_all(spare_);
}

void Arena::grow(std::size_t at_least) {
  if (Block* const spare = spare_; spare && size_of(spare) >= sizeof(Block) + at_least) {
    spare_ = spare->previous;
    return adopt(Room(spare, size_of(spare)));
  }
  const std::size_t size = std::max(sizeof(Block) + at_least, std::clamp(reserved_, SmallestBlock, LargestBlock));
  void* const memory = allocate_room(size);
  if (!memory) throw std::bad_alloc();
  os::prefer_large_pages(memory, size);
  adopt(Room(memory, size));
}

void Arena::reserve(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(end_ - next_)) grow(bytes);
}

void Arena::adopt(Room room) {
  if (room.size() < sizeof(Block) + Alignment) return;
  const std::size_t size = room.size();
  auto* const memory = static_cast<std::byte*>(room.release());
  newest_ = new (memory) Block{newest_, memory + size};
  next_ = memory + sizeof(Block);
  end_ = memory + size;
  reserved_ += size;
}

Room Arena::release_largest() {
  Block* largest = newest_;
  for (Block* block = newest_; block; block = block->previous) {
    if (size_of(block) > size_of(largest)) largest = block;
  }
  while (Block* const block = newest_) {
    newest_ = block->previous;
    if (block == largest) continue;
    block->previous = spare_;
    spare_ = block;
  }
  next_ = end_ = nullptr;
  reserved_ = 0;
  return largest ? Room(largest, size_of(largest)) : Room();
}

void Arena::rewind(Mark mark) {
  while (newest_ != mark.block) {
    Block* const block = newest_;
    newest_ = block->previous;
    reserved_ -= size_of(block);
    std::free(block);
  }
  next_ = mark.next;
  end_ = newest_ ? newest_->end : nullptr;
}

void Arena::swap(Arena& other) noexcept {
  std::swap(next_, other.next_);
  std::swap(end_, other.end_);
  std::swap(newest_, other.newest_);
  std::swap(spare_, other.spare_);
  std::swap(reserved_, other.reserved_);
}

}  // namespace base
