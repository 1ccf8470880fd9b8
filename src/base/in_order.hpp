#pragma once

#include <iterator>
#include <optional>
#include <utility>

namespace base {

// Finds the keys of an ordered map that mostly come in the map's own order, such as the files of a list walked in path
// order: each search first looks at the entry after the one it found last, and searches the map only when that is not
// the key. What it remembers belongs to one map: a finder that moves forgets it on both sides, and one whose map
// erases entries or moves must `forget` it.
template <typename Map>
class InOrder {
 public:
  using Iterator = decltype(std::declval<Map&>().begin());

  InOrder() = default;
  InOrder(const InOrder&) = delete;
  InOrder& operator=(const InOrder&) = delete;
  InOrder(InOrder&& other) noexcept { other.forget(); }
  InOrder& operator=(InOrder&& other) noexcept {
    forget();
    other.forget();
    return *this;
  }

  template <typename Key>
  Iterator find(Map& map, const Key& key) {
    const Iterator found = next_ && *next_ != map.end() && (*next_)->first == key ? *next_ : map.find(key);
    if (found != map.end()) next_ = std::next(found);
    return found;
  }

  void forget() { next_.reset(); }

 private:
  std::optional<Iterator> next_;
};

}  // namespace base
