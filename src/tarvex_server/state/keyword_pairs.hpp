// Opening and closing keywords matched over a token list alone, so that half-typed text still shows its blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace tarvex_server::state::pairs {

struct Rule {
  std::string_view opener;
  std::span<const std::string_view> closers;  // the first is the usual one
};

struct Pair {
  std::string_view opener;
  vlog_parser::TextRange open;
  vlog_parser::TextRange close;
  std::uint32_t depth = 0;  // `begin` and `fork` blocks open around the opener
};

struct Unmatched {
  std::string_view keyword;
  std::string_view counterpart;
  vlog_parser::TextRange range;
};

struct ScopeAnalysis {
  std::vector<Pair> pairs;               // by the opener's start
  std::vector<Unmatched> open_openers;   // by start
  std::vector<Unmatched> stray_closers;  // by start
};

std::span<const Rule> rules();
// Whether some rule closes with the keyword.
bool is_closer(vlog_parser::Kw keyword);
// Whether the opener at `index` opens a scope, judged by its neighbours: `wait fork` and an interface port do not.
bool opens_a_scope(std::span<const vlog_parser::Token> tokens, std::size_t index);
// The closers of the token's rule when it opens a scope.
std::optional<std::span<const std::string_view>> opens_scope_at(std::span<const vlog_parser::Token> tokens,
                                                                std::size_t index);

ScopeAnalysis analyze(const vlog_parser::TokenList& tokens);

}  // namespace tarvex_server::state::pairs
