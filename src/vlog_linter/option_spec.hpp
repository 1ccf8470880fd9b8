// How a rule describes an option of its own. options.hpp reads and checks what users write for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vlog_linter {

enum class OptionKind : std::uint8_t {
  Bool,
  Int,
  String,
  Pattern,
  StringList,
  PatternList,
  WordList,  // one text of `allowed` words joined with `|`
};

using Words = std::span<const std::string_view>;

// Of the four defaults only the one that suits the kind has a meaning.
struct OptionSpec {
  std::string_view name;
  OptionKind kind = OptionKind::Bool;
  bool default_bool = false;
  std::int64_t default_int = 0;
  std::string_view default_text;
  Words default_list;
  std::int64_t min = 0, max = 0;  // of an Int, inclusive
  Words allowed;                  // of a WordList
  std::string_view description;
};

}  // namespace vlog_linter
