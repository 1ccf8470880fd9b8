// Each text is kept once per model, so that names compare as numbers and outlive the source.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "base/arena.hpp"
#include "base/flat_map.hpp"

namespace vlog_semantic {

enum class NameId : std::uint32_t {};

// The id of every text that a table does not hold.
inline constexpr NameId UnknownName{UINT32_MAX};

struct Name {
  std::string_view text;
  NameId id = UnknownName;
};

// A name as a key: most names are short, so they are hashed a word at a time.
struct NameText {
  std::string_view text;

  bool operator==(const NameText&) const = default;
};

}  // namespace vlog_semantic

namespace vlog_semantic::detail {

inline std::uint64_t load(const char* at, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, size);
  return word;
}

inline std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0xBF58476D1CE4E5B9;
  return hash ^ hash >> 31;
}

}  // namespace vlog_semantic::detail

// The last word of a name overlaps the one before, so that no byte is read one at a time.
template <>
struct std::hash<vlog_semantic::NameText> {
  std::size_t operator()(vlog_semantic::NameText name) const {
    using vlog_semantic::detail::load, vlog_semantic::detail::mixed;
    const char* at = name.text.data();
    const std::size_t size = name.text.size();
    std::uint64_t hash = size * 0x9E3779B97F4A7C15;
    if (size >= 8) {
      const char* const last = at + size - 8;
      for (; at < last; at += 8) hash = mixed(hash, load(at, 8));
      hash = mixed(hash, load(last, 8));
    } else if (size >= 4) {
      hash = mixed(hash, load(at, 4) | load(at + size - 4, 4) << 32);
    } else if (size > 0) {
      hash = mixed(hash, load(at, 1) | load(at + size / 2, 1) << 8 | load(at + size - 1, 1) << 16);
    }
    return hash;
  }
};

namespace vlog_semantic {

class NameTable {
 public:
  // The result's text is the table's own copy.
  Name intern(std::string_view text) {
    const Name known = find(text);
    if (known.id != UnknownName) return known;
    const Name name{.text = arena_.copy_text(text), .id = NameId{size()}};
    texts_.insert({name.text});
    return name;
  }

  Name find(std::string_view text) const {
    const std::optional<std::uint32_t> position = texts_.position_of({text});
    return position ? (*this)[NameId{*position}] : Name{.text = text};
  }

  Name operator[](NameId id) const { return {.text = texts_.at_position(std::to_underlying(id)).key.text, .id = id}; }
  std::uint32_t size() const { return texts_.size(); }

 private:
  base::Arena arena_;
  base::FlatSet<NameText> texts_;
};

}  // namespace vlog_semantic
