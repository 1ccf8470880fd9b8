// Constructs that conditional directives cut through, like an `if` whose `else` stands in an `ifdef branch. They have
// no tree; the scans here find where they end, so that they can be kept as text.
#pragma once

#include <cstdint>
#include <optional>

#include "base/function_ref.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_parser::parser {

// The keyword `else` that stands here, or behind directives that leave no region open; else null.
const Token* else_past_directives(const Token& token);

// Whether this directive opens a region whose code begins with the keyword `else`.
bool opens_else_region(const Token& token);

struct FailedConstruct {
  const TokenList& tokens;
  const Token& first;
  const Token& stop;  // where the reading failed
  base::FunctionRef<bool()> may_look_further;
};

// An end is the token after the construct, or null when it is not split in this way.

// An `if` statement with `else` branches inside regions.
const Token* if_split_end(const FailedConstruct& construct);

// A declaration, statement, task or function in the middle of which a region opens.
const Token* opening_split_end(const FailedConstruct& construct);

struct EnclosedSplit {
  const Token& end;
  std::uint32_t regions_left;
};

// An item that begins in a branch of one of `open_regions` and goes on after the `endif.
std::optional<EnclosedSplit> enclosed_split(const FailedConstruct& construct, std::uint32_t open_regions);

}  // namespace vlog_parser::parser
