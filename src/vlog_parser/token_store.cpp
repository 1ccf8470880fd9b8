#include "vlog_parser/token_store.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/os/process.hpp"

namespace vlog_parser {

// Moved by `realloc`, which for a large block remaps its pages instead of copying them.
static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);

TokenStore::TokenStore(const TokenStore& other) {
  reserve(other.size_);
  if (other.size_ != 0) std::memcpy(static_cast<void*>(rows_), other.rows_, other.size_ * sizeof(Token));
  size_ = other.size_;
}

TokenStore::TokenStore(base::Room room, std::size_t count) {
  if (room.size() / sizeof(Token) >= count) {
    capacity_ = room.size() / sizeof(Token);
    rows_ = static_cast<Token*>(room.release());
  }
  reserve(count);
}

TokenStore::~TokenStore() { std::free(rows_); }

base::Room TokenStore::release_room() {
  base::Room room(rows_, capacity_ * sizeof(Token));
  rows_ = nullptr;
  size_ = capacity_ = 0;
  return room;
}

void TokenStore::reserve(std::size_t count) {
  if (count > capacity_) resize_room(count);
}

void TokenStore::shrink_to_fit() {
  if (size_ < capacity_) resize_room(size_);
}

void TokenStore::resize_room(std::size_t count) {
  if (count == 0) {
    std::free(std::exchange(rows_, nullptr));
    capacity_ = 0;
    return;
  }
  void* const room = base::reallocate_room(static_cast<void*>(rows_), count * sizeof(Token));
  if (!room) throw std::bad_alloc();
  rows_ = static_cast<Token*>(room);
  capacity_ = count;
  base::os::prefer_large_pages(room, count * sizeof(Token));
}

}  // namespace vlog_parser
