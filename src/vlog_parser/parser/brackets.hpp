// Which bracket closes which. Looking ahead through a table keeps a file full of unclosed brackets linear.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vlog_parser/parser/token_classes.hpp"
#include "vlog_parser/token.hpp"

namespace vlog_parser::parser {

// Each answer is `Eof` for a bracket that is never closed. `'{` is a `{`.
class Brackets {
 public:
  explicit Brackets(std::span<const Token> tokens) : tokens_(tokens) {}

  // Counts only brackets of the opener's own shape: in `( [ ) ]` the `)` closes the `(`.
  const Token& closer_of(const Token& opener) { return partners_of(opener, &Partners::same_shape); }
  // Counts all shapes alike: in `( [ ) ]` the `]` closes the `(`.
  const Token& any_closer_of(const Token& opener) { return partners_of(opener, &Partners::any_shape); }

 private:
  // Token indices. Only openers have an entry: a table by token would cost a third of the tokens' own memory.
  struct Partners {
    std::uint32_t opener;
    std::uint32_t same_shape;
    std::uint32_t any_shape;
  };

  const Token& partners_of(const Token& opener, std::uint32_t Partners::* which) {
    if (!opens_bracket(opener)) return tokens_.back();
    if (!matched_) match_all();
    const Partners* const found = find(static_cast<std::uint32_t>(&opener - tokens_.data()));
    return found ? tokens_[found->*which] : tokens_.back();
  }

  void match_all();
  const Partners* find(std::uint32_t opener);

  std::span<const Token> tokens_;
  std::vector<Partners> partners_;  // by opener, in order; built on first use
  bool matched_ = false;
  std::size_t last_found_ = 0;  // the parser asks mostly of the same opener or the next one
};

}  // namespace vlog_parser::parser
