#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/hash.hpp"
#include "base/rows.hpp"

namespace base {

// Two 32-bit ids as one key.
template <class First, class Second>
constexpr std::uint64_t pair_key(First first, Second second) {
  return std::uint64_t{static_cast<std::uint32_t>(first)} << 32 | static_cast<std::uint32_t>(second);
}

// A hash map that only grows, without an allocation per entry. Its keys are integers, enumerations, pointers or
// string views. It is read in the order of insertion, and an insertion may move its values. Its slots, and its entries
// when they are plain values, are `Rows`: a large map's tables are grown by moving their pages and backed by large
// ones, instead of being copied into fresh room and faulted in 4 KB at a time.
template <class Key, class Value>
class FlatMap {
 public:
  struct Entry {
    Key key;
    [[no_unique_address]] Value value;
  };

  // The key's place in the order of insertion.
  std::optional<std::uint32_t> position_of(Key key) const {
    if (entries_.empty()) return std::nullopt;
    const Slot slot = slots_[slot_for(key, hash_of(key))];
    return slot.is_free() ? std::nullopt : std::optional(slot.position);
  }

  const Value* find(Key key) const { return find(key, hash_of(key)); }
  // The same with the key's `hash_of`, for a caller that has it already.
  const Value* find(Key key, std::uint32_t hash) const {
    if (entries_.empty()) return nullptr;
    const Slot slot = slots_[slot_for(key, hash)];
    return slot.is_free() ? nullptr : &entries_[slot.position].value;
  }

  std::optional<Value> get(Key key) const {
    const Value* value = find(key);
    return value ? std::optional(*value) : std::nullopt;
  }

  bool contains(Key key) const { return position_of(key).has_value(); }

  // Whether the key was new. A known key keeps its value.
  bool insert(Key key, Value value = {}) {
    const std::uint32_t known = size();
    return place(key, std::move(value)) == known;
  }

  // Room for `count` keys in all, for a caller that knows how many it will insert.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    if (count * 2 < slots_.size()) return;
    std::size_t slots = 32;
    while (count * 2 >= slots) slots *= 2;
    rehash(slots);
  }

  Value& operator[](Key key) { return entries_[place(key, {})].value; }
  // The same with the key's `hash_of`: a key that is hashed once may pass through several maps.
  Value& at(Key key, std::uint32_t hash) {
    return entries_[place_with(key, hash, [&] { return Entry{key, {}}; })].value;
  }

  // The key's place in the order of insertion, found with one search also when it is new. A new key is stored as
  // `stored(key)` gives it, which must equal it: a copy, say, that outlives the text that was looked up.
  template <class Store>
  std::uint32_t find_or_insert(Key key, Store&& stored) {
    return place_with(key, [&] { return Entry{stored(key), {}}; });
  }

  const Entry& at_position(std::uint32_t position) const { return entries_[position]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // The hash that places a key. Its low bits pick the slot, so a caller that splits keys among maps by the hash
  // takes the high ones.
  static std::uint32_t hash_of(Key key) {
    // The standard hash of a number is the number, so its bits need spreading. Texts are mostly short names, which
    // the word-at-a-time hash takes in fewer steps than the standard one.
    std::uint64_t hash = 0;
    if constexpr (std::is_same_v<Key, std::string_view>) {
      hash = short_text_hash(key);
    } else {
      hash = std::hash<Key>{}(key);
    }
    return static_cast<std::uint32_t>(((hash ^ hash >> 29) * 0x9E3779B97F4A7C15) >> 32);
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position = UINT32_MAX;

    bool is_free() const { return position == UINT32_MAX; }
  };

  static bool same_key(Key a, Key b) {
    if constexpr (std::is_same_v<Key, std::string_view>) {
      return same_text(a, b);
    } else {
      return a == b;
    }
  }

  // The slot that holds the key, or the free one where it belongs. Each lookup and insertion passes here, and a call
  // would cost about as much as the probes.
  [[gnu::always_inline]] std::size_t slot_for(Key key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
      const Slot slot = slots_[index];
      if (slot.is_free() || (slot.hash == hash && same_key(entries_[slot.position].key, key))) return index;
    }
  }

  std::uint32_t place(Key key, Value&& value) {
    return place_with(key, [&] { return Entry{key, std::move(value)}; });
  }

  template <class MakeEntry>
  std::uint32_t place_with(Key key, MakeEntry&& entry) {
    return place_with(key, hash_of(key), entry);
  }

  template <class MakeEntry>
  std::uint32_t place_with(Key key, std::uint32_t hash, MakeEntry&& entry) {
    if (entries_.size() * 2 >= slots_.size()) grow();
    Slot& slot = slots_[slot_for(key, hash)];
    if (slot.is_free()) {
      slot = {hash, size()};
      entries_.push_back(entry());
    }
    return slot.position;
  }

  void grow() { rehash(slots_.empty() ? 32 : slots_.size() * 4); }

  void rehash(std::size_t slots) {
    Rows<Slot> larger(slots);
    const std::size_t mask = larger.size() - 1;
    for (const Slot slot : slots_) {
      if (slot.is_free()) continue;
      std::size_t index = slot.hash & mask;
      while (!larger[index].is_free()) index = (index + 1) & mask;
      larger[index] = slot;
    }
    slots_ = std::move(larger);
  }

  Rows<Slot> slots_;  // a power of two, at most half of them taken
  std::conditional_t<std::is_trivially_copyable_v<Entry>, Rows<Entry>, std::vector<Entry>> entries_;
};

struct NoValue {};

template <class Key>
using FlatSet = FlatMap<Key, NoValue>;

}  // namespace base
