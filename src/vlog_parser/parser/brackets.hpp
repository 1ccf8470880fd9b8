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
  const Token& closer_of(const Token& opener) {
    const Partners* const found = partners_of(opener);
    return found ? tokens_[found->closer] : tokens_.back();
  }
  // Counts all shapes alike: in `( [ ) ]` the `]` closes the `(`.
  const Token& any_closer_of(const Token& opener);

 private:
  // Token indices. Only openers have an entry: a table by token would cost a third of the tokens' own memory.
  struct Partners {
    std::uint32_t opener;
    std::uint32_t closer;  // of the same shape
  };
  // Where counting all shapes alike pairs an opener otherwise, which in text whose brackets nest never happens.
  struct OtherCloser {
    std::uint32_t place;  // in `partners_`
    std::uint32_t closer;
  };

  const Partners* partners_of(const Token& opener) {
    if (!opens_bracket(opener)) return nullptr;
    if (!matched_) match_all();
    return find(static_cast<std::uint32_t>(&opener - tokens_.data()));
  }

  void match_all();
  const Partners* find(std::uint32_t opener);

  std::span<const Token> tokens_;
  std::vector<Partners> partners_;          // by opener, in order; built on first use
  std::vector<OtherCloser> other_closers_;  // by place
  bool matched_ = false;
  std::size_t last_found_ = 0;  // the parser asks mostly of the same opener or the next one
};

}  // namespace vlog_parser::parser
