#include "vlog_parser/parser/brackets.hpp"

#include <algorithm>
#include <array>

#include "vlog_parser/parser/token_classes.hpp"

namespace vlog_parser::parser {
namespace {

// The brackets stand first among the symbols, so that one comparison passes over every other token.
static_assert(Sym::LParen == Sym{1} && Sym::TickBrace == Sym{7});

bool is_bracket(Sym symbol) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(symbol) - 1) < 7; }

std::size_t shape_of(const Token& bracket) {
  if (is_any(bracket, Sym::LParen, Sym::RParen)) return 0;
  return is_any(bracket, Sym::LBracket, Sym::RBracket) ? 1 : 2;
}

}  // namespace

void Brackets::match_all() {
  matched_ = true;
  const auto eof = static_cast<std::uint32_t>(tokens_.size() - 1);
  // By their place in `partners_`.
  std::array<std::vector<std::uint32_t>, 3> open_by_shape;
  std::vector<std::uint32_t> open;
  for (std::uint32_t index = 0; index < eof; ++index) {
    const Token& token = tokens_[index];
    if (!is_bracket(token.sym)) continue;
    const auto close = [&](std::vector<std::uint32_t>& openers, std::uint32_t Partners::* which) {
      if (openers.empty()) return;
      partners_[openers.back()].*which = index;
      openers.pop_back();
    };
    if (opens_bracket(token)) {
      const auto place = static_cast<std::uint32_t>(partners_.size());
      partners_.push_back({.opener = index, .same_shape = eof, .any_shape = eof});
      open_by_shape[shape_of(token)].push_back(place);
      open.push_back(place);
    } else if (closes_bracket(token)) {
      close(open_by_shape[shape_of(token)], &Partners::same_shape);
      close(open, &Partners::any_shape);
    }
  }
}

const Brackets::Partners* Brackets::find(std::uint32_t opener) {
  for (const std::size_t near : {last_found_, last_found_ + 1}) {
    if (near < partners_.size() && partners_[near].opener == opener) {
      last_found_ = near;
      return &partners_[near];
    }
  }
  const auto found = std::ranges::lower_bound(partners_, opener, {}, &Partners::opener);
  if (found == partners_.end() || found->opener != opener) return nullptr;
  last_found_ = static_cast<std::size_t>(found - partners_.begin());
  return &*found;
}

}  // namespace vlog_parser::parser
