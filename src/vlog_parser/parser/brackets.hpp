// Which bracket closes which. Looking ahead through a table keeps a file full of unclosed brackets linear.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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
  struct Partners {
    std::uint32_t same_shape;
    std::uint32_t any_shape;
  };

  const Token& partners_of(const Token& opener, std::uint32_t Partners::* which) {
    if (partners_.empty()) match_all();
    return tokens_[partners_[&opener - tokens_.data()].*which];
  }

  void match_all();

  std::span<const Token> tokens_;
  std::vector<Partners> partners_;  // by token index; built on first use
};

}  // namespace vlog_parser::parser
