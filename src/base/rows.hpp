// A growing list of plain values that never holds two copies of itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "base/os/process.hpp"
#include "base/room.hpp"
#include "base/row_room.hpp"

namespace base {

// The symbols and references of a large file take tens of megabytes, built one row at a time. A vector that grows
// copies its rows into fresh room and frees the old, so that both are resident for a moment and every page is touched
// twice; a megabyte of rows or more lives in a mapping of its own, which grows by moving whole pages. That mapping
// spans whole large pages and asks to be backed by them: the system places such a mapping on their bounds, its first
// touch faults once for 2 MB instead of once for every 4 KB, and a move keeps them. A list may be copied; it never
// shares its room.
template <class T>
class Rows : public RowRoom<T> {
  using RowRoom<T>::rows_;
  using RowRoom<T>::size_;
  using RowRoom<T>::capacity_;
  using RowRoom<T>::checked;

  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  Rows() = default;
  // `size` rows of `T{}`.
  explicit Rows(std::size_t size) {
    reserve(size);
    std::uninitialized_value_construct_n(rows_, size);
    size_ = size;
  }
  Rows(const Rows& other) { append(other); }
  Rows(Rows&& other) noexcept { swap(other); }
  Rows& operator=(Rows other) noexcept {
    swap(other);
    return *this;
  }
  ~Rows() { give_back(rows_, capacity_); }

  using RowRoom<T>::begin;
  using RowRoom<T>::end;
  using RowRoom<T>::data;
  using RowRoom<T>::operator[];
  T* begin() { return rows_; }
  T* end() { return rows_ + size_; }
  T* data() { return rows_; }
  T& operator[](std::size_t index) { return rows_[checked(index)]; }

  // Taken by value: the row may be one of these, and the room may move.
  T& push_back(T row) {
    if (size_ == capacity_) [[unlikely]] {
      reserve(std::max<std::size_t>(16, 2 * capacity_));
    }
    return *::new (static_cast<void*>(rows_ + size_++)) T(row);
  }

  // The rows may be some of these.
  void append(std::span<const T> rows) {
    if (rows.empty()) return;
    const T* from = rows.data();
    if (size_ + rows.size() > capacity_) {
      const bool own = std::less_equal<>()(rows_, from) && std::less<>()(from, rows_ + size_);
      const std::size_t offset = own ? static_cast<std::size_t>(from - rows_) : 0;
      reserve(std::max(size_ + rows.size(), 2 * capacity_));
      if (own) from = rows_ + offset;
    }
    std::memcpy(static_cast<void*>(rows_ + size_), from, rows.size() * sizeof(T));
    size_ += rows.size();
  }

  // Room for `count` rows in all.
  void reserve(std::size_t count) {
    if (count > capacity_) resize_room(count);
  }

  friend bool operator==(const Rows& a, const Rows& b) { return std::ranges::equal(a, b); }

 private:
  // From this size up the room is a mapping of its own.
  static constexpr std::size_t OwnRoomBytes = std::size_t{1} << 20;
  static constexpr std::size_t LargePage = std::size_t{2} << 20;

  static bool is_own_room(std::size_t count) { return count * sizeof(T) >= OwnRoomBytes; }

  // The bytes of room that holds `count` rows: whole large pages for a room of its own. A room of its own always
  // holds as many rows as fit, so that its size is found again from its capacity.
  static std::size_t room_bytes(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    return is_own_room(count) ? (bytes + LargePage - 1) / LargePage * LargePage : bytes;
  }

  static void give_back(T* rows, std::size_t count) {
    if (is_own_room(count)) {
      os::resize_own_room(rows, room_bytes(count), 0);
    } else {
      std::free(rows);
    }
  }

  void resize_room(std::size_t count) {
    if (count > (SIZE_MAX - LargePage) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = room_bytes(count);
    void* room = nullptr;
    if (is_own_room(capacity_)) {
      room = os::resize_own_room(rows_, room_bytes(capacity_), bytes);
    } else if (!is_own_room(count)) {
      room = reallocate_room(static_cast<void*>(rows_), bytes);
      if (!room) throw std::bad_alloc();
    } else {
      room = os::resize_own_room(nullptr, 0, bytes);
      if (size_ > 0) std::memcpy(room, static_cast<const void*>(rows_), size_ * sizeof(T));
      std::free(rows_);
    }
    rows_ = static_cast<T*>(room);
    capacity_ = bytes / sizeof(T);
    os::prefer_large_pages(room, bytes);
  }

  void swap(Rows& other) noexcept { RowRoom<T>::swap(other); }
};

}  // namespace base
