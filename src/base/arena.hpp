#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/room.hpp"

namespace base {

// Memory that is handed out in order and freed all at once. What lives in it keeps its address when
// the arena is moved, and is never destroyed.
class Arena {
 public:
  Arena() = default;
  Arena(Arena&& other) noexcept { swap(other); }
  Arena& operator=(Arena&& other) noexcept {
    swap(other);
    return *this;
  }
  ~Arena();

  template <class T>
  T* make(T value) {
    return new (allocate<T>(1)) T(std::move(value));
  }

  // A copy of the elements of a vector, array or span.
  template <class Range, class T = typename Range::value_type>
  std::span<T> copy_all(const Range& elements) {
    if (elements.empty()) return {};
    T* const first = allocate<T>(elements.size());
    T* next = first;
    for (const T& element : elements) new (static_cast<void*>(next++)) T(element);
    return {first, next};
  }

  // Its bytes are copied at once, not one at a time as other elements are.
  std::string_view copy_text(std::string_view text) {
    if (text.empty()) return {};
    char* const copy = allocate<char>(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
  }

  // Room for `count` values, not initialised.
  template <class T>
  T* allocate(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= Alignment);
    const std::size_t size =
        (count * sizeof(T) + Alignment - 1) & ~(Alignment - 1);  // NOLINT(bugprone-sizeof-expression)
    if (size > static_cast<std::size_t>(end_ - next_)) [[unlikely]] {
      grow(size);
    }
    return reinterpret_cast<T*>(std::exchange(next_, next_ + size));
  }

  // Takes back the end of the latest allocation, from `end` on, for the next one.
  template <class T>
  void shrink_latest(T* end) {
    const std::size_t used = reinterpret_cast<std::uintptr_t>(end) & (Alignment - 1);
    next_ = reinterpret_cast<std::byte*>(end) + (used == 0 ? 0 : Alignment - used);
  }

  // Frees `latest` if nothing was allocated after it, for a caller that keeps a copy of it elsewhere.
  template <class T>
  void take_back(const T* latest) {
    const auto* const first = reinterpret_cast<const std::byte*>(latest);
    const std::size_t size = (sizeof(T) + Alignment - 1) & ~(Alignment - 1);
    if (first + size == next_) next_ = const_cast<std::byte*>(first);
  }

  std::size_t bytes_reserved() const { return reserved_; }

  // Makes sure that the next `bytes` come from one block, for a caller that knows how much it is about to allocate.
  void reserve(std::size_t bytes);

  // Allocates from `room` next, and frees it with the rest.
  void adopt(Room room);

  // Frees all that was allocated, and hands over its largest block. It keeps the others for what it allocates next.
  Room release_largest();

  // Where the next allocation would go. Rewinding to it frees what was allocated since, at once.
  struct Mark {
    const void* block = nullptr;
    std::byte* next = nullptr;
  };
  Mark mark() const { return {newest_, next_}; }
  void rewind(Mark mark);

 private:
  static constexpr std::size_t Alignment = 8;

  struct Block {
    Block* previous;
    std::byte* end;
  };

  static std::size_t size_of(const Block* block);
  static void free_all(Block* newest);

  void grow(std::size_t at_least);
  void swap(Arena& other) noexcept;

  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  Block* newest_ = nullptr;
  Block* spare_ = nullptr;    // empty, linked by `previous`
  std::size_t reserved_ = 0;  // in the blocks in use
};

}  // namespace base
