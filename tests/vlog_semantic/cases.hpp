// Small sources, and what one occurrence of a word in them means.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/vlog_semantic/inspect.hpp"

namespace cases {

// The nth occurrence (from 1) of an identifier token spelt `word`.
struct Occurrence {
  std::string_view word;
  int nth = 1;
  std::string_view meaning;  // as `inspect_semantics::describe` says it; `declared KIND`, or `none`
};

// The identifier token of that occurrence, or none.
const vlog_parser::Token* occurrence(const vlog_parser::TokenList& tokens, std::string_view word, int nth);

// What that occurrence is in the model.
std::string meaning(const inspect_semantics::Analysis& analysis, std::string_view word, int nth);

}  // namespace cases
