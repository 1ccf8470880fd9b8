// A list grows in a reusable buffer, where its last element can still be changed, and moves into the tree when done.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/arena.hpp"
#include "base/os/process.hpp"
#include "base/room.hpp"

namespace vlog_parser::parser {

// Lends buffers to the lists that are being built. After the first few lists nothing is allocated any more. A list
// longer than the largest pooled buffer, such as the items of a generated module with tens of thousands of them,
// grows in room of its own that the allocator enlarges in place where it can, and that goes back once the list is
// done, so that the rooms it outgrew are not held until the end of the parse. The largest such room is kept for the
// next long list.
class ListPool {
 public:
  using Buffer = std::span<std::byte>;

  explicit ListPool(base::Arena& tree) : tree_(tree) {}
  ListPool(const ListPool&) = delete;
  ListPool& operator=(const ListPool&) = delete;
  ~ListPool() { std::free(spare_room_.data()); }

  base::Arena& tree() { return tree_; }

  Buffer borrow(std::size_t at_least) {
    if (at_least > LargestPooledBuffer) {
      const Buffer room = std::exchange(spare_room_, {});
      return room.size() >= at_least ? room : resize_own(room, at_least);
    }
    while (!spare_.empty()) {
      const Buffer buffer = spare_.back();
      spare_.pop_back();
      if (buffer.size() >= at_least) return buffer;
    }
    const std::size_t size = std::max(at_least, SmallestBuffer);
    return {storage_.allocate<std::byte>(size), size};
  }

  // A buffer of at least `at_least` bytes that starts with the first `used` bytes of `buffer`, which it replaces.
  Buffer enlarge(Buffer buffer, std::size_t used, std::size_t at_least) {
    if (owns_room(buffer)) return resize_own(buffer, at_least);
    const Buffer larger = borrow(at_least);
    if (used > 0) std::memcpy(larger.data(), buffer.data(), used);
    if (!buffer.empty()) give_back(buffer);
    return larger;
  }

  // A builder gives its buffer back as it ends, also while a failure unwinds, so this never throws: a pooled
  // buffer that finds no room among the spares is not used again, and goes with the arena it came from.
  void give_back(Buffer buffer) noexcept {
    if (!owns_room(buffer)) {
      try {
        spare_.push_back(buffer);
      } catch (const std::bad_alloc&) {
      }
      return;
    }
    if (buffer.size() < spare_room_.size()) return std::free(buffer.data());
    std::free(std::exchange(spare_room_, buffer).data());
  }

 private:
  static constexpr std::size_t SmallestBuffer = 1024;
  static constexpr std::size_t LargestPooledBuffer = std::size_t{64} << 10;

  static bool owns_room(Buffer buffer) { return buffer.size() > LargestPooledBuffer; }

  static Buffer resize_own(Buffer buffer, std::size_t size) {
    void* const room = base::reallocate_room(buffer.data(), size);
    if (!room) throw std::bad_alloc();
    base::os::prefer_large_pages(room, size);
    return {static_cast<std::byte*>(room), size};
  }

  base::Arena& tree_;
  base::Arena storage_;
  std::vector<Buffer> spare_;
  Buffer spare_room_;  // of a long list that is done
};

template <class T>
class ListBuilder {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit ListBuilder(ListPool& pool) : pool_(pool) {}
  ListBuilder(const ListBuilder&) = delete;
  ListBuilder& operator=(const ListBuilder&) = delete;
  ~ListBuilder() {
    if (!buffer_.empty()) pool_.give_back(buffer_);
  }

  // The reference lasts until the next `push`.
  T& push(const T& element) {
    if ((size_ + 1) * ElementSize > buffer_.size()) grow();
    return *new (static_cast<void*>(data() + size_++)) T(element);
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  T& back() { return data()[size_ - 1]; }
  std::span<const T> view() const { return {data(), size_}; }

  // A copy in the arena of the tree.
  std::span<const T> finish() const { return pool_.tree().copy_all(view()); }

 private:
  static constexpr std::size_t ElementSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

  T* data() const { return reinterpret_cast<T*>(buffer_.data()); }

  // Most lists are short, and their first element is what makes them borrow.
  void grow() {
    const std::size_t wanted = std::max(ElementSize, 2 * buffer_.size());
    buffer_ = buffer_.empty() ? pool_.borrow(wanted) : pool_.enlarge(buffer_, size_ * ElementSize, wanted);
  }

  ListPool& pool_;
  ListPool::Buffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace vlog_parser::parser
