// Each text is kept once per model, so that names compare as numbers and outlive the source.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/arena.hpp"
#include "base/bytes.hpp"
#include "base/flat_map.hpp"
#include "base/hash.hpp"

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

  bool operator==(const NameText& other) const { return base::same_text(text, other.text); }
};

}  // namespace vlog_semantic

template <>
struct std::hash<vlog_semantic::NameText> {
  std::size_t operator()(vlog_semantic::NameText name) const { return base::short_text_hash(name.text); }
};

namespace vlog_semantic {

class NameTable {
 public:
  // The result's text is the table's own copy.
  Name intern(std::string_view text) {
    return (*this)[NameId{texts_.find_or_insert({text}, [&](NameText) { return NameText{arena_.copy_text(text)}; })}];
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
