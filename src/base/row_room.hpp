// The room of a growing list of plain values, read as a list.
#pragma once

#include <cstddef>
#include <utility>

#include "base/result.hpp"

namespace base {

// Where a list's rows stand, how many it holds and how many its room fits, with the reads every such list gives. The
// list that derives from it says how its room is taken, grown and given back.
template <class T>
class RowRoom {
 public:
  const T* begin() const { return rows_; }
  const T* end() const { return rows_ + size_; }
  const T* data() const { return rows_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t index) const { return rows_[checked(index)]; }

 protected:
  // Builds with checked containers check these reads as theirs.
  std::size_t checked(std::size_t index) const {
#if defined(_GLIBCXX_ASSERTIONS)
    ensure(index < size_, "a row is read past the end of its list");
#endif
    return index;
  }

  void swap(RowRoom& other) noexcept {
    std::swap(rows_, other.rows_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* rows_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace base
