#include "vlog_parser/parser/units.hpp"

#include <algorithm>
#include <iterator>

#include "vlog_parser/parser/token_classes.hpp"

namespace vlog_parser::parser {

Kw unit_closer(std::span<const Token> tokens, std::uint32_t index) {
  const Token& token = tokens[index];
  // `extern module m (...);` declares a header only.
  if (index > 0 && tokens[index - 1].is(Kw::Extern)) return Kw::None;
  if (is_any(token, Kw::Module, Kw::Macromodule)) return Kw::Endmodule;
  if (token.is(Kw::Program)) return Kw::Endprogram;
  if (!token.is(Kw::Interface) || next_of(token).is(Kw::Class)) return Kw::None;
  // `virtual interface bus_if vif;` and a generic interface port `(interface i)` begin no unit.
  if (index > 0 && is_any(tokens[index - 1], Kw::Virtual, Sym::LParen, Sym::Comma)) return Kw::None;
  return Kw::Endinterface;
}

void UnitEnds::match_all() {
  matched_ = true;
  struct Open {
    std::uint32_t index;
    Kw closer;
  };
  std::vector<Open> open;
  for (std::uint32_t index = 0; index + 1 < tokens_.size(); ++index) {
    const Token& token = tokens_[index];
    if (!token.is(TokenKind::Keyword)) continue;
    if (const Kw closer = unit_closer(tokens_, index); closer != Kw::None) {
      open.push_back({index, closer});
      continue;
    }
    if (!is_any(token, Kw::Endmodule, Kw::Endprogram, Kw::Endinterface)) continue;
    // The innermost unit of this kind ends here; units opened inside it and never ended stay open.
    const auto unit = std::ranges::find(open.rbegin(), open.rend(), token.kw(), &Open::closer);
    if (unit == open.rend()) continue;
    closed_.push_back(unit->index);
    open.erase(std::prev(unit.base()), open.end());
  }
  std::ranges::sort(closed_);
}

}  // namespace vlog_parser::parser
