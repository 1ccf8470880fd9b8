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
  std::size_t openers = 0;
  for (std::uint32_t index = 0; index < eof; ++index) openers += opens_bracket(tokens_[index]);
  partners_.reserve(openers);
  // By their place in `partners_`: the openers still open of each shape, and of any shape.
  std::array<std::vector<std::uint32_t>, 3> open_by_shape;
  std::vector<std::uint32_t> open;
  for (std::uint32_t index = 0; index < eof; ++index) {
    const Token& token = tokens_[index];
    if (!is_bracket(token.sym())) continue;
    if (opens_bracket(token)) {
      const auto place = static_cast<std::uint32_t>(partners_.size());
      partners_.push_back({.opener = index, .closer = eof});
      open_by_shape[shape_of(token)].push_back(place);
      open.push_back(place);
    } else if (closes_bracket(token)) {
      std::vector<std::uint32_t>& same = open_by_shape[shape_of(token)];
      // Where both counts close the same opener, its one closer answers for both.
      if (!open.empty() && (same.empty() || same.back() != open.back())) {
        other_closers_.push_back({.place = open.back(), .closer = index});
      }
      if (!open.empty()) open.pop_back();
      if (!same.empty()) {
        partners_[same.back()].closer = index;
        same.pop_back();
      }
    }
  }
  // Left open counting all shapes, yet closed by one of its own.
  for (const std::uint32_t place : open) {
    if (partners_[place].closer != eof) other_closers_.push_back({.place = place, .closer = eof});
  }
  std::ranges::sort(other_closers_, {}, &OtherCloser::place);
}

const Token& Brackets::any_closer_of(const Token& opener) {
  const Partners* const found = partners_of(opener);
  if (!found) return tokens_.back();
  const auto place = static_cast<std::uint32_t>(found - partners_.data());
  const auto other = std::ranges::lower_bound(other_closers_, place, {}, &OtherCloser::place);
  return tokens_[other != other_closers_.end() && other->place == place ? other->closer : found->closer];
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
