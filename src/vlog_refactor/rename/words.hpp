// Whole-word tests on source text that the model does not read: macro bodies and arguments, bind constructs.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"

namespace vlog_refactor::rename {

using base::is_word_char;

// Whether the `size` bytes at `at` have no word character on either side.
bool whole_at(std::string_view text, std::size_t at, std::size_t size);

// Whether the word stands in the text with no word character on either side. An empty word never does.
bool contains_word(std::string_view text, std::string_view word);

// Whether a spelling whose preceding text is `before` follows a `.`, looking back over white space, block
// comments and token pastes.
bool after_dot(std::string_view before);

struct Spellings {
  std::vector<std::uint32_t> offsets;  // whole-word spellings not after a `.`
  bool dotted = false;                 // some spelling followed a `.`
};

Spellings spellings(std::string_view text, std::string_view word);

// The macro name of a macro-use token: `FOO (a)` and `BAR, with or without the backquote.
std::string_view macro_name_of(std::string_view token);

struct Arguments {
  std::vector<std::string_view> texts;
  std::vector<std::uint32_t> starts;
};

// Splits the text after the `(` of a macro invocation at its top-level commas, up to the closing bracket.
Arguments split_arguments(std::string_view text);

// The position just after the closing quote of a string whose body starts at `from`, or the text's length.
std::size_t skip_string(std::string_view text, std::size_t from);

}  // namespace vlog_refactor::rename
