// A text as a compiler reads it under one choice of its conditional directives. A parse reads every arm at once, so
// a list whose element stands in one arm and whose comma stands in another parses though one choice leaves `a, )`.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace vlog_refactor::check {

// The names that the conditional directives test, sorted.
std::vector<std::string> conditions(const vlog_parser::TokenList& tokens);

// The text with the conditional directives and the arms not taken blanked out, so that every offset and line stays.
std::string configured(const vlog_parser::TokenList& tokens, const std::set<std::string, std::less<>>& defined);

}  // namespace vlog_refactor::check
