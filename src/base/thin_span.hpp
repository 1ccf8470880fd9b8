#pragma once

#include <cstddef>
#include <span>

#include "base/arena.hpp"

namespace base {

// A read-only list in an arena that is one pointer wide, for the many lists that are nearly always empty.
template <class T>
class ThinSpan {
 public:
  using value_type = T;

  ThinSpan() = default;

  static ThinSpan copy_of(std::span<const T> elements, Arena& arena) {
    ThinSpan list;
    if (!elements.empty()) list.elements_ = arena.make<std::span<const T>>(arena.copy_all(elements));
    return list;
  }

  // A list whose elements already live in `arena`: only the word that finds them is added.
  static ThinSpan of(std::span<const T> elements, Arena& arena) {
    ThinSpan list;
    if (!elements.empty()) list.elements_ = arena.make<std::span<const T>>(elements);
    return list;
  }

  // Read as a span where one is asked for.
  operator std::span<const T>() const { return elements_ ? *elements_ : std::span<const T>(); }

  bool empty() const { return !elements_; }
  std::size_t size() const { return elements_ ? elements_->size() : 0; }
  const T* begin() const { return elements_ ? elements_->data() : nullptr; }
  const T* end() const { return begin() + size(); }
  const T& front() const { return elements_->front(); }
  const T& back() const { return elements_->back(); }
  const T& operator[](std::size_t index) const { return (*elements_)[index]; }

  // Whether both are the same list, not whether their elements are equal.
  bool operator==(const ThinSpan& other) const = default;

 private:
  const std::span<const T>* elements_ = nullptr;
};

}  // namespace base
