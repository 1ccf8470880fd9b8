#pragma once

#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vlog_semantic {

// The ids of one table, grouped by an id of another.
template <class Key, class Id>
class Groups {
 public:
  Groups() = default;

  // `key_of` gives the group of an id, or none.
  template <class KeyOf>
  Groups(std::uint32_t keys, std::uint32_t ids, KeyOf key_of) : starts_(keys + 1) {
    for (std::uint32_t id = 0; id < ids; ++id) {
      if (const std::optional<Key> key = key_of(Id{id})) ++starts_[std::to_underlying(*key)];
    }
    // Each group is filled from its end, which leaves its start behind.
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    ids_.resize(starts_.back());
    for (std::uint32_t id = ids; id-- > 0;) {
      if (const std::optional<Key> key = key_of(Id{id})) ids_[--starts_[std::to_underlying(*key)]] = Id{id};
    }
  }

  // Ascending; empty for a key that has no group.
  std::span<const Id> operator[](Key key) const {
    const std::size_t index = std::to_underlying(key);
    if (index + 1 >= starts_.size()) return {};
    return std::span(ids_).subspan(starts_[index], starts_[index + 1] - starts_[index]);
  }

 private:
  std::vector<std::uint32_t> starts_;
  std::vector<Id> ids_;
};

}  // namespace vlog_semantic
