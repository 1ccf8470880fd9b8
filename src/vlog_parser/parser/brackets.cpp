#include "vlog_parser/parser/brackets.hpp"

#include <array>

#include "vlog_parser/parser/token_classes.hpp"

namespace vlog_parser::parser {
namespace {

std::size_t shape_of(const Token& bracket) {
  if (is_any(bracket, Sym::LParen, Sym::RParen)) return 0;
  return is_any(bracket, Sym::LBracket, Sym::RBracket) ? 1 : 2;
}

}  // namespace

void Brackets::match_all() {
  const auto eof = static_cast<std::uint32_t>(tokens_.size() - 1);
  partners_.assign(tokens_.size(), {eof, eof});
  std::array<std::vector<std::uint32_t>, 3> open_by_shape;
  std::vector<std::uint32_t> open;
  for (std::uint32_t index = 0; index < eof; ++index) {
    const Token& token = tokens_[index];
    if (!token.is(TokenKind::Symbol)) continue;
    const auto close = [&](std::vector<std::uint32_t>& openers, std::uint32_t Partners::* which) {
      if (openers.empty()) return;
      partners_[openers.back()].*which = index;
      openers.pop_back();
    };
    if (opens_bracket(token)) {
      open_by_shape[shape_of(token)].push_back(index);
      open.push_back(index);
    } else if (closes_bracket(token)) {
      close(open_by_shape[shape_of(token)], &Partners::same_shape);
      close(open, &Partners::any_shape);
    }
  }
}

}  // namespace vlog_parser::parser
