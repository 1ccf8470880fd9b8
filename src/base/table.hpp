#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/rows.hpp"

namespace base {

// A list whose positions have a type of their own, an `enum class Id : std::uint32_t`, so that an id
// cannot be used on the wrong list. A table of plain values keeps them in `Rows`, which grow without a copy.
template <class Id, class T>
class Table {
 public:
  using Storage = std::conditional_t<std::is_trivially_copyable_v<T>, Rows<T>, std::vector<T>>;

  // The range that `ids` returns; it is its own iterator.
  struct Ids {
    std::uint32_t next, count;

    Ids begin() const { return *this; }
    std::nullptr_t end() const { return nullptr; }
    bool operator==(std::nullptr_t) const { return next == count; }
    Id operator*() const { return Id{next}; }
    void operator++() { ++next; }
  };

  Table() = default;
  explicit Table(std::size_t size) : rows_(size) {}
  explicit Table(Storage rows) : rows_(std::move(rows)) {}
  // Plain values are copied into rows of their own.
  explicit Table(std::span<const T> rows)
    requires(!std::is_same_v<Storage, std::vector<T>>)
  {
    rows_.append(rows);
  }

  Id add(T row) {
    rows_.push_back(std::move(row));
    return Id{size() - 1};
  }

  T& operator[](Id id) { return rows_[std::to_underlying(id)]; }
  const T& operator[](Id id) const { return rows_[std::to_underlying(id)]; }
  bool contains(Id id) const { return std::to_underlying(id) < size(); }
  Ids ids() const { return {0, size()}; }
  // `row` is an element of this table.
  Id id_of(const T& row) const { return Id{static_cast<std::uint32_t>(&row - rows_.data())}; }

  std::uint32_t size() const { return static_cast<std::uint32_t>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

  friend bool operator==(const Table&, const Table&) = default;

 private:
  Storage rows_;
};

}  // namespace base
