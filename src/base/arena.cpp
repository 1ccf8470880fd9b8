#include "base/arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace base {
namespace {

constexpr std::size_t SmallestBlock = std::size_t{4} << 10;
// Below the size from which the system allocator maps fresh pages, so that the next file reuses the blocks.
constexpr std::size_t LargestBlock = std::size_t{64} << 10;

}  // namespace

Arena::~Arena() {
  while (Block* const block = newest_) {
    newest_ = block->previous;
    std::free(block);
  }
}

void Arena::grow(std::size_t at_least) {
  const std::size_t size = std::max(sizeof(Block) + at_least, std::clamp(reserved_, SmallestBlock, LargestBlock));
  void* const memory = std::malloc(size);
  if (!memory) throw std::bad_alloc();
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
  Room largest;
  while (Block* const block = newest_) {
    newest_ = block->previous;
    Room room(block, static_cast<std::size_t>(block->end - reinterpret_cast<std::byte*>(block)));
    if (room.size() > largest.size()) std::swap(room, largest);
  }
  next_ = end_ = nullptr;
  reserved_ = 0;
  return largest;
}

void Arena::rewind(Mark mark) {
  while (newest_ != mark.block) {
    Block* const block = newest_;
    newest_ = block->previous;
    reserved_ -= static_cast<std::size_t>(block->end - reinterpret_cast<std::byte*>(block));
    std::free(block);
  }
  next_ = mark.next;
  end_ = newest_ ? newest_->end : nullptr;
}

void Arena::swap(Arena& other) noexcept {
  std::swap(next_, other.next_);
  std::swap(end_, other.end_);
  std::swap(newest_, other.newest_);
  std::swap(reserved_, other.reserved_);
}

}  // namespace base
