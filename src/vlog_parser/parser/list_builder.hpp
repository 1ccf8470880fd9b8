// A list grows in a reusable buffer, where its last element can still be changed, and moves into the tree when done.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "base/arena.hpp"

namespace vlog_parser::parser {

// Lends buffers to the lists that are being built. After the first few lists nothing is allocated any more.
class ListPool {
 public:
  using Buffer = std::span<std::byte>;

  explicit ListPool(base::Arena& tree) : tree_(tree) {}

  base::Arena& tree() { return tree_; }

  Buffer borrow(std::size_t at_least) {
    while (!spare_.empty()) {
      const Buffer buffer = spare_.back();
      spare_.pop_back();
      if (buffer.size() >= at_least) return buffer;
    }
    const std::size_t size = std::max(at_least, SmallestBuffer);
    return {storage_.allocate<std::byte>(size), size};
  }

  void give_back(Buffer buffer) { spare_.push_back(buffer); }

 private:
  static constexpr std::size_t SmallestBuffer = 1024;

  base::Arena& tree_;
  base::Arena storage_;
  std::vector<Buffer> spare_;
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

  void grow() {
    const ListPool::Buffer larger = pool_.borrow(std::max(ElementSize, 2 * buffer_.size()));
    if (size_ > 0) std::memcpy(larger.data(), buffer_.data(), size_ * ElementSize);
    buffer_ = larger;
  }

  ListPool& pool_;
  ListPool::Buffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace vlog_parser::parser
