// The names that text spells where the semantic model reads nothing: the arguments of a macro use and verbatim text
// such as a `specify` block. No reference stands for them, so a move cannot respell them and the prints cannot
// compare them; whoever moves such text must see where they land.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vlog_parser/ast/source_file.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_refactor::check {

struct OpaqueWord {
  std::string_view name;
  std::uint32_t offset = 0;
};

// Those that stand inside one of the ranges, in text order.
std::vector<OpaqueWord> opaque_words(const vlog_parser::TokenList& tokens, const vlog_parser::ast::SourceFile& file,
                                     std::span<const vlog_parser::TextRange> within);

}  // namespace vlog_refactor::check
